#include <stdio.h>
#include <stdlib.h>


// FILE = toff.c

int main(
){
    int n = 0;
    int i;

    n += 1 ;
    { // brivan translate_off
        n += 10 ;
    } // brivan translate_on
    if( (n > 0) ){ // brivan translate_off
        n += 100 ;
    } // brivan translate_on
    else { // brivan translate_off
        n += 200 ;
    } // brivan translate_on

    for( i = 0; (i < 2); i++ ){ // brivan translate_off
        n += 20 ;
    } // brivan translate_on

    { // brivan translate_off
        n += 1000 ;
    } // brivan translate_on
    // synthesis group
    n += 2 ;
    // synthesis group end
    if( (n > 0) ){
        // synthesis lane
        n += 4 ;
        // synthesis lane end
    }

    printf( "%d\n", n ) ;
    return 0 ;
}

