// First-in first-out queue. Nodes come in blocks and are recycled through a
// free list; the newest element is at the front, the oldest at the back.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit.h"

namespace {

size_t element_stride(int32_t size) {
    constexpr size_t align = alignof(std::max_align_t);
    return (size_t(size) + align - 1) / align * align;
}

// A block: TK_QUEUE_BLOCK nodes (node 0 links the blocks), then storage for
// the elements of nodes 1 to TK_QUEUE_BLOCK - 1.
TkQueueNode *new_block(TkQueue *q) {
    // The node array is rounded up so that the element storage behind it starts aligned.
    size_t nodes = sizeof(TkQueueNode) * TK_QUEUE_BLOCK;
    nodes = (nodes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    size_t stride = element_stride(q->element_size);
    char *raw = static_cast<char *>(std::calloc(1, nodes + stride * (TK_QUEUE_BLOCK - 1)));
    if (!raw) return nullptr;
    auto *block = reinterpret_cast<TkQueueNode *>(raw);
    // Each node is tied to its storage once and keeps it through recycling. Node 0 has none, so
    // node i uses slot i - 1.
    for (int32_t i = 1; i < TK_QUEUE_BLOCK; ++i) block[i].element = raw + nodes + stride * size_t(i - 1);
    return block;
}

// A new block is made only when the newest is used up, so the head of block_list is always the one
// next_node counts in.
TkQueueNode *take_node(TkQueue *q) {
    if (q->free_nodes) {
        TkQueueNode *n = q->free_nodes;
        q->free_nodes = n->next;
        return n;
    }
    if (q->next_node >= TK_QUEUE_BLOCK) {
        TkQueueNode *block = new_block(q);
        if (!block) return nullptr;
        block[0].next = q->block_list;
        q->block_list = block;
        q->next_node = 1;
    }
    return &q->block_list[q->next_node++];
}

} // namespace

TkQueue *tk_queue_new(int32_t element_size) {
    if (element_size <= 0) return nullptr;
    auto *q = static_cast<TkQueue *>(std::calloc(1, sizeof(TkQueue)));
    if (!q) {
        std::perror("memory");
        return nullptr;
    }
    // Makes the first put allocate a block; an empty queue holds none.
    q->next_node = TK_QUEUE_BLOCK;
    q->element_size = element_size;
    return q;
}

void *tk_queue_put(TkQueue *queue, const void *element) {
    if (!queue || !element) return nullptr;
    TkQueueNode *n = take_node(queue);
    if (!n) {
        std::perror("memory");
        return nullptr;
    }
    std::memcpy(n->element, element, size_t(queue->element_size));
    // next leads to older elements and prev to newer ones, so taking from the back follows prev.
    n->prev = nullptr;
    n->next = queue->front;
    if (queue->front)
        queue->front->prev = n;
    else
        queue->back = n;
    queue->front = n;
    return n->element;
}

// The returned pointer refers to storage of a node already on the free list. The next put reuses
// that very node, so the caller must copy the element or finish with it first.
void *tk_queue_take(TkQueue *queue) {
    if (!queue || !queue->back) return nullptr;
    TkQueueNode *n = queue->back;
    queue->back = n->prev;
    if (queue->back)
        queue->back->next = nullptr;
    else
        queue->front = nullptr;
    n->prev = nullptr;
    n->next = queue->free_nodes;
    queue->free_nodes = n;
    return n->element;
}

// Queued elements go with their blocks; pointers returned by put or take end here too.
void tk_queue_free(TkQueue *queue) {
    if (!queue) return;
    for (TkQueueNode *block = queue->block_list; block;) {
        TkQueueNode *next = block[0].next;
        std::free(block);
        block = next;
    }
    std::free(queue);
}
