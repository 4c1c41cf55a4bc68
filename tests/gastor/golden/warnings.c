
// FILE = warn.c

int undeclared_zero = 0;

int main(
){
    int n = 0;

    n = 1 ;
    // Adds 0, so main returns the 1 assigned above.
    n += undeclared_zero ;
    return n ;
}

