/* bvnerep: the error-report run-time of brivan.
 *
 * After a failed bit-size simulation, bvn_erep instruments the double
 * program with these calls; run_erep links this library, whose main reads
 * qel_work/bvnerep_opt.txt and the bit-size error file, runs the program's
 * _main and writes the report when the program ends.
 *
 * no:   the index of the variable ($var line) or expression ($exp line) of
 *       the bit-size error file, counted from 0 in line order.
 * k, t: an operand's kind (0 variable, 1 constant, 2 call, 3 conditional,
 *       -1 none) and type code; v its value. */
#ifndef BVNEREP_H
#define BVNEREP_H

#ifdef __cplusplus
extern "C" {
#endif

void _bvnerep_var_ref(int no, int k1, int t1, double v1, int k2, int t2, double v2);
void _bvnerep_var_upd(int no, const char *file, const char *func, int line, int op, int type, double v);
void _bvnerep_exp_ref(int no, int k1, int t1, double v1, int k2, int t2, double v2);
void _bvnerep_exp_upd(int no, const char *file, const char *func, int line, int isdiv, int type, double v);
void _bvnerep_const(int no, const char *lit, const char *file, const char *func, int line, int type, double v);

#ifdef __cplusplus
}
#endif

#endif
