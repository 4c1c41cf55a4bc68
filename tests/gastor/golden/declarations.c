/*
 * Declares types, globals and functions in many forms, then samples them in one printf. main adds
 * two globals into sum and reads the other values straight from arrays, enum constants, structs
 * and a call to add. The line printed is 13 6 4 hello cd 8 5 2 0 5 0.
 */
#include <stdio.h>
#include <stdlib.h>


// FILE = src/decls.c

// declarations of every kind

struct point {
    int x;
    int y;
};

union num {
    int i;
    float f;
};

struct flags {
    unsigned int a : 3;
    unsigned int b : 5;
};

struct outer {
    struct inner {
        short v;
    };

    struct inner in;
    long n;
};

typedef unsigned int uint ;
typedef struct point Point ;
typedef struct point *PointPtr ;
typedef union num Num ;

typedef enum color {
    RED,
    // Counting goes on from here, so BLUE is 6.
    GREEN = 5,
    BLUE
} Color;

enum mode {
    FAST = 1,
    SLOW
}  ;

enum mode  m_unused ;

static const int limit = 10;
extern int counter;
int counter = 3;
unsigned char bytes[4] = {1, 2, 3, 4};
int grid[2][3] = {{1, 2, 3}, {4, 5, 6}};
// Five letters and the closing NUL fill the array exactly.
char greeting[6] = "hello";
double *dp;
float (*rowp)[4];
int (*op_fn)(int a,int b);
char *(*pick)(void );
/* objects of struct type*/

struct point origin = {0, 0};
Point corner;
PointPtr pp;
PointPtr *ppp;
const char *names[2] = {"ab", "cd"};
FILE *log_stream;
float gain = 0.5f; // brivan fixedP S 16:12
// synthesis pipeline
long long big = 1LL;
_Bool flag;
unsigned short sh;
long double ld;
unsigned long ul;
static volatile int tick;
extern int table[];
// Static storage without an initializer starts at zero, so main prints 0 for hi.
struct {
    int lo;
    int hi;
} anon_pair;
Num nv;
unsigned short ts;
Color hue;
struct tagged_inline {
    int a;
} inl;
int add( 
int a, 
int b 
);

int add(
    int a,
    int b
){

    return (a + b) ;
}

int main(
){
    int sum = (counter + limit);
    /*locals end here*/

    printf( "%d %d %d %s %s %u %d %d %d %d %d\n", sum, grid[1][2], bytes[3], greeting, names[1], (unsigned int)sizeof( struct point  ), GREEN, SLOW, origin.y, add( 2, 3 ), anon_pair.hi ) ;
    return 0 ;
}

