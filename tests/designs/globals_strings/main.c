/* Tables and messages of a tone generator: globals with constant-expression
 * initialisers, const globals, static locals, strings with escapes and
 * concatenation, character constants and formatted output. */
#include <stdio.h>
#include <string.h>

#define RATE 8000
#define FRAME (RATE / 100)

static const int frame_len = FRAME * 2 - 1;
static int table[4] = {RATE / 1000, RATE % 7, -RATE, FRAME << 2};
const char *names[] = {"sine", "square", "saw\ttooth"};
static char banner[] = "tone\x41" "B\101" "7 \"gen\"\\";
double step = 1.0 / RATE;

static int tick(void)
{
    static int n = 10;
    n += 5;
    {
        static int inner = 100;
        inner--;
        return n + inner;
    }
}

int main(int argc, char *argv[])
{
    char line[32];
    char c = 'e', l = 'l', nl = '\n', q = '\'', h = '\x7f';
    int k;

    printf("%d %d %d %d %d\n", frame_len, table[0], table[1], table[2], table[3]);
    for (k = 0; k < 3; k++)
        printf("[%s] %d\n", names[k], (int)strlen(names[k]));
    printf("%s %d\n", banner, (int)sizeof banner);
    printf("%.9g\n", step * 1000);
    tick();
    printf("%d\n", tick());
    sprintf(line, "%c%c%c%d%d", c, l, q, nl, h);
    puts(line);
    putchar('A' + 2);
    putchar('\n');
    printf("%s" "-%s\n", "a" "b", "c");
    return 0;
}
