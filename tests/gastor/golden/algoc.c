
// FILE = algo.c

int main(
){
    ac_int<8, true> limit = 8; // brivan int S 8
    ac_int<4, false> u; // brivan int U 4
    double d; // brivan fixedP S 16:12 s.r
    ac_fixed<16, 4, true, AC_RND, AC_SAT> fx; // brivan fixedP S 16:12 s.r
// brivan input
    ac_fixed<10, 8, false, AC_TRN, AC_WRAP> fy; // brivan fixedP U 10:2 i.t
    ac_fixed<8, 5, true> fz; // brivan fixedP S 8:3
    float plain;
    int n;

    n = limit.to_int() ;
    plain = d ;
    return n ;
}

