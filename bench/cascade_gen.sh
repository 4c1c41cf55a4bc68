#!/bin/sh
# Writes a C design of N biquad sections in cascade (default 16) to standard
# output: each section is a function of its own with its own state and
# coefficients (second-order low-pass sections, direct form I, cut-offs spread
# over the band), so that nothing is shared between them and every section
# brings its own free groups to the format search. main feeds a fixed signal
# (a square wave and a pseudo-random part) through the cascade (the module
# call), checks that the output stays bounded (the evaluation call) and
# prints every output sample as "y <value>".
n=${1:-16}
awk -v n="$n" 'BEGIN {
    pi = 3.14159265358979
    print "#include <stdio.h>"
    print ""
    print "#define LEN 200"
    print ""
    for (i = 0; i < n; i++) {
        # bilinear low-pass at a cut-off between 0.05 and 0.4 of the band,
        # the quality spread between 0.55 and 0.9
        fc = 0.05 + 0.35 * i / (n > 1 ? n - 1 : 1)
        q = 0.55 + 0.35 * ((i * 7) % n) / n
        w = 2 * pi * fc / 2
        al = sin(w) / (2 * q)
        c = cos(w)
        a0 = 1 + al
        b0 = (1 - c) / 2 / a0
        b1 = (1 - c) / a0
        a1 = -2 * c / a0
        a2 = (1 - al) / a0
        printf "static float s%d_x1, s%d_x2, s%d_y1, s%d_y2;\n", i, i, i, i
        printf "static float sec%d(float x)\n{\n", i
        print  "    float p0, p1, p2, p3, p4, y;"
        printf "    p0 = %.6ff * x;\n", b0
        printf "    p1 = %.6ff * s%d_x1;\n", b1, i
        printf "    p2 = %.6ff * s%d_x2;\n", b0, i
        printf "    p3 = %.6ff * s%d_y1;\n", a1, i
        printf "    p4 = %.6ff * s%d_y2;\n", a2, i
        print  "    y = p0 + p1 + p2 - p3 - p4;"
        printf "    s%d_x2 = s%d_x1;\n    s%d_x1 = x;\n", i, i, i
        printf "    s%d_y2 = s%d_y1;\n    s%d_y1 = y;\n", i, i, i
        print  "    return y;"
        print  "}"
        print  ""
    }
    print "void cascade(const float *x, float *y, int len)\n{\n    int i;\n    float v;"
    print "    for (i = 0; i < len; i++) {"
    print "        v = x[i];"
    for (i = 0; i < n; i++)
        printf "        v = sec%d(v);\n", i
    print "        y[i] = v;\n    }\n}\n"
    print "/* 0 while the output stays bounded; the simulation judges its accuracy. */"
    print "int evaluate(const float *y, int len)\n{\n    int i;\n    for (i = 0; i < len; i++)"
    print "        if (y[i] > 8.0f || y[i] < -8.0f)\n            return 1;\n    return 0;\n}\n"
    print "int main(int argc, char *argv[])\n{\n    float x[LEN], y[LEN];\n    unsigned seed = 12345u;\n    int i;\n"
    print "    for (i = 0; i < LEN; i++) {"
    print "        seed = seed * 1103515245u + 12345u;"
    print "        x[i] = 0.4f * ((i % 25) < 12 ? 1.0f : -1.0f) + 0.2f * (float)((seed >> 16) % 1000) / 1000.0f;"
    print "        y[i] = 0.0f;"
    print "    }"
    print "    cascade(x, y, LEN); //brivan module"
    print "    evaluate(y, LEN); //brivan evFunc"
    print "    for (i = 0; i < LEN; i++)\n        printf(\"y %.6f\\n\", y[i]);"
    print "    return 0;\n}"
}'
