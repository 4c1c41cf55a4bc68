#!/bin/sh
# Writes a C design of N generated functions to standard output: each walks a
# 16-element array with a multiplication, a division and a branch on a float,
# and owns a global array; one module function calls them all, and main calls
# it with the module directive and an evaluation call.
n=${1:?usage: scale_gen.sh N}
awk -v n="$n" 'BEGIN {
    print "#include <stdio.h>"
    print ""
    print "#define LEN 16"
    print ""
    for (i = 0; i < n; i++) {
        printf "float g%d[LEN];\n", i
        printf "float f%d(const float *x, float k)\n{\n", i
        print  "    float acc = 0.0f;"
        print  "    int i;"
        print  "    for (i = 0; i < LEN; i++) {"
        printf "        float v = x[i] * k / (1.5f + %d.0f);\n", i % 7
        print  "        if (v > 0.25f)"
        print  "            acc += v;"
        print  "        else"
        print  "            acc -= v * 0.5f;"
        printf "        g%d[i] = acc;\n", i
        print  "    }"
        print  "    return acc;"
        print  "}"
        print  ""
    }
    print "void top(const float *x, float *out)\n{\n    float s = 0.0f;"
    for (i = 0; i < n; i++)
        printf "    s += f%d(x, %d.125f);\n", i, i % 11
    print "    *out = s;\n}\n"
    print "int evaluate(float s)\n{\n    printf(\"%f\\n\", s);\n    return 0;\n}\n"
    print "int main(int argc, char *argv[])\n{\n    float x[LEN];\n    float s;\n    int i;"
    print "    for (i = 0; i < LEN; i++)\n        x[i] = 0.01f * i;"
    print "    top(x, &s); //brivan module"
    print "    evaluate(s); //brivan evFunc"
    print "    return 0;\n}"
}'
