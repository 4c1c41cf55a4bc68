/* Empty forms (empty bodies, lone semicolons, endless loops left by break)
 * and a linked list of stages declared before its definition. */
#include <stdio.h>

struct node;
int length(const struct node *n);

struct node {
    int value;
    struct node *next;
};

static void nothing(void)
{
}

int length(const struct node *n)
{
    int k = 0;
    for (; n; n = n->next)
        k++;
    return k;
}

int main(int argc, char *argv[])
{
    struct node c = {3, 0}, b = {2, &c}, a = {1, &b};
    int i = 0, s = 0;
    nothing();
    ;
    while (i < 5)
        i++;
    for (i = 0; i < 3; i++)
        ;
    if (i == 3) {
    } else
        s = -1;
    for (;;) {
        s += i--;
        if (i == 0)
            break;
    }
    do ; while (0);
    {
    }
    printf("%d %d %d %d\n", length(&a), a.next->next->value, i, s);
    return 0;
}
