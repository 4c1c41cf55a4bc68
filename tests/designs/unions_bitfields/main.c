/* A packed status word (bit-fields) and a union that views a float's bits,
 * used by the test bench only. */
#include <stdio.h>
#include <assert.h>
#include <errno.h>

struct status {
    unsigned int valid : 1;
    unsigned int mode : 1 + 2;
    unsigned int count : 12;
};

union bits {
    float f;
    unsigned int u;
};

int main(int argc, char *argv[])
{
    struct status st = {1, 5, 100};
    union bits b;

    assert(st.valid == 1);
    errno = 0;
    st.count += 7 + errno;
    st.mode = (st.mode + 4) & 7;
    b.f = 1.0f;
    printf("%u %u %u\n", st.valid, st.mode, st.count);
    printf("%08x %d\n", b.u, (int)sizeof(union bits));
    return 0;
}
