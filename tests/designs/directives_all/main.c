/* Every placement of directive comments the front end reads: after
 * declarators, parameters and members, after calls, routed by keyword when a
 * line has both, on block braces, in header areas, continued on the next
 * line, and translate_off regions. */
#include <stdio.h>

#define RUN(v) gain((v), 1)

struct io {
    float re; //brivan fixedP S 16:8
    float im; // brivan fixedP S 16:8
};

static int trace = 0; //brivan int S 8

float gain(float x, //brivan input fixedP S 16:12
           int n    //brivan int S 8
)
{ //brivan float
    float a = 2.0f, b = 0.5f; //brivan fixedP S 16:8
    // brivan scale 2
    float y = x * a * b;
    return y * n;
}

static int debug_dump(int v)
{
    return v + trace;
}

int main(int argc, char *argv[])
{
    struct io s = {1.0f, -1.0f}; //brivan inout varname=s.re
    float r = gain(s.re, 3); //brivan module
    float t = gain(s.im, 2); //brivan fixedP S 16:4
    int i;
    r += gain(t, 1); //brivan module prefix=p1
    t = RUN(t); //brivan module
    //brivan evFunc
    for (i = 0; i < 2; i++) { //brivan dummy_blk
        r += s.im;
    }
    if (r > 0) //brivan fixedP S 8:4
        r = -r;
    { //brivan translate_off
        printf("debug %d\n", debug_dump(1));
    } //brivan translate_on
    //brivan translate_off
    printf("region %d\n", debug_dump(2));
    trace++;
    //brivan translate_on
    switch (i) {
    //brivan unroll
    case 2:
        r *= 2;
        break;
    default:
        break;
    }
    printf("%.6g %.6g %d\n", r, t, trace);
    return 0;
}
