// Just enough of the AlgorithmicC types for sources written with -algoc to
// compile in a test.
enum ac_q_mode { AC_TRN, AC_RND };
enum ac_o_mode { AC_WRAP, AC_SAT };
template <int W, bool S> struct ac_int {
    ac_int(int = 0) {}
    int to_int() const { return 0; }
};
template <int W, int I, bool S, ac_q_mode Q = AC_TRN, ac_o_mode O = AC_WRAP> struct ac_fixed {
    ac_fixed(double = 0) {}
};
