#include <stdio.h>
#include <stdlib.h>


// FILE = dirs.c

float gain = 0.5f; // brivan fixedP S 16:12
// synthesis keep

float scale(
    float v
){

    return (v * 2) ;
}

float filter(
    float x, // brivan input
    float y // brivan output
){
// brivan module
// synthesis pipe
    float acc = 0; // brivan fixedP S 24:16
    int k = 0;

    if( (x > y) ){ // brivan region a
    // brivan if note
        acc = x ;
    } // brivan region a end
    else {
        acc = y ;
    }

    switch( k ){
    // brivan switch note
    case 0 :
        acc = (acc + 1) ;
    }

    for( k = 0; (k < 2); k++ ){
    // brivan roll
        acc = (acc + gain) ;
    } 

    while( (k < 0))
    // brivan empty body
        ;

    acc = (acc *     // brivan muladd_var
        gain) ;
    acc += 1    // brivan step
         ;
    acc =  -acc    // brivan flip
         ;
    acc = scale( acc )  // brivan module
     ;
    { // brivan first
// brivan second
        acc = (acc + 1) ;
    } // brivan last
    /* a comment that names * / in its text*/

    acc = (acc -     // brivan ends in a backslash

    // brivan after empty
        1) ;
    return acc ;
}

int main(
){

    printf( "%g %g\n", filter( 3, 1 ), filter( 1, 2 ) ) ;
    return 0 ;
}

