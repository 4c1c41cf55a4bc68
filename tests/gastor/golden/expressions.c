/*
 * Evaluates C expressions group by group and prints each group's results on a labelled line.
 * Variables carry their values from one group to the next, so the order of statements matters: a
 * changed side effect shows up in later lines too. The small functions at the top serve as call
 * operands that return an int, a pointer or a struct.
 */
#include <stdio.h>
#include <stdlib.h>


// FILE = expr.c

struct vec {
    int x;
    int y;
};

struct box {
    struct vec v;
    struct vec *pv;
    int *q;
    int arr[3];
};

int twice(
    int a
){

    return (a * 2) ;
}

int seven(
    void 
){

    return 7 ;
}

int *pick(
    int *p
){

    return p ;
}

struct vec make(
    int x
){
    struct vec r;

    r.x = x ;
    r.y = (x + 1) ;
    return r ;
}

struct vec *vp_of(
    struct vec *v
){

    return v ;
}

int main(
){
    int a = 7;
    int b = 3;
    int c = 0;
    int i = 1;
    int n;
    int k = 0;
    int j2;
    // j2 must be declared first, because this initializer also assigns it; both become 5.
    int q2 = j2 = 5;
    int arr[4] = {1, 2, 3, 4};
    int *p = arr;
    int **pp = &p;
    struct vec s = {1, 2};
    struct vec *ps = &s;
    struct box h;
    struct vec va[2] = {{5, 6}, {7, 8}};
    int (*fp)(int );
    int *(*pf)(int *);
    double d = 2.5;
    unsigned char uc;
    int *qp;

    n = ((((a + b) * c) - ((a / b) % 2)) << 1) ;
    k = (( -a +  ~b) +  !c) ;
    printf( "arith %d %d %d %d\n", n, k, j2, q2 ) ;
    n =  -(5) ;
    // The space keeps the signs apart: +++a would be read as ++ followed by +a. Here a and k
    // become 8.
    k =  + ++a ;
    printf( "unary %d %d %d\n", n, k, a ) ;
    k =  - --b ;
    a += 2 ;
    a <<= 1 ;
    printf( "compound %d %d %d\n", k, b, a ) ;
    c = 1 ;
    n = (b + (c *= 2)) ;
    k = (int)(c -= 1) ;
    printf( "bracketed %d %d %d\n", n, k, c ) ;
    // a is 20 and b is 2, so the inner choice gives 2, which is true. n becomes 0 and c += 5 is
    // not evaluated.
    n = (((a > b) ? b : a) ? 0 : (c += 5)) ;
    k = ((a > b) ? a : b) ;
    printf( "cond %d %d %d\n", n, k, c ) ;
    n = i++ ;
    k = ++i ;
    printf( "incdec %d %d %d\n", n, k, i ) ;
    n = --i ;
    k = i-- ;
    printf( "incdec %d %d %d\n", n, k, i ) ;
    ++(*p) ;
    (*p)++ ;
    n = *(p++) ;
    // p has moved to arr[1] and steps to arr[2] before the read, so k is 3.
    k = *(++p) ;
    printf( "pointers %d %d %d %d %d\n", n, k, arr[0], *(p + 1), **pp ) ;
    a = b = c = 4 ;
    n = twice( c = 3 ) ;
    k = arr[i = 2] ;
    printf( "assign %d %d %d %d %d %d\n", a, b, c, n, k, i ) ;
    n = ((c = 2) + 1) ;
    k = (a ? (c = 9) : 0) ;
    printf( "assign-operand %d %d %d\n", n, k, c ) ;
    fp = twice ;
    pf = pick ;
    n = ((fp)( 4 ) + (*fp)( 5 )) ;
    k = *(pf)( p ) ;
    printf( "calls %d %d %d %d %d\n", n, k, seven(), *pick( p ), pick( arr )[1] ) ;
    printf( "call-members %d %d %d\n", make( 3 ).y, vp_of( ps )->x, ((*vp_of( ps )).y) ) ;
    n = (int)d ;
    // Conversion is modulo 256, so 300 becomes 44.
    uc = (unsigned char)300 ;
    k = (int)(float)(d * 3) ;
    qp = (int*)arr ;
    printf( "casts %d %d %d %d\n", n, uc, k, qp[3] ) ;
    printf( "sizeof %d %d %d %d\n", sizeof( int ), (sizeof( arr ) / sizeof( arr[0] )), sizeof( (char)a ), sizeof( int* ) ) ;
    h.v = s ;
    // h.v is a copy, so s.y stays 2.
    h.v.y = 20 ;
    h.pv = ps ;
    h.q = &(s.x) ;
    h.arr[1] = 11 ;
    printf( "members %d %d %d %d %d %d %d %d\n", s.x, ps->y, (*ps).x, h.v.y, h.pv->y, *(h.q), (*(h.pv)).x, h.arr[1] ) ;
    printf( "postfix %d %d %d %d\n", (&s)->x, ((p + 1))[0], va[1].x, va->y ) ;
    printf( "streams %d %d\n", (stderr != 0), (stderr != 0) ) ;
    return 0 ;
}

