/*
 * Runs branches, loops and jumps over the shared counters n, i, j and sum, and prints them after
 * each of three stages. The stages build on each other, so one wrong branch or loop count alters
 * later output. classify covers the switch forms, and bump changes n through a pointer.
 */
#include <stdio.h>
#include <stdlib.h>


// FILE = stmt.c

#define BUMP_TWICE(p) bump(p); bump(p);

int classify(
    int v
){

    switch( v ){
    case 1 :
        return 10 ;
    case 2 :
    case 3 :
        { 
            int t = (v * 2);

            v = t ;
        } 
        break ;
    // Its place before case 4 does not matter: default is taken only when no case label matches,
    // so 4 gives 40 and 9 gives -1.
    default  :
        // anything else

        v =  -(1) ;
        break ;
    case 4 :
        v = 40 ;
    }

    return v ;
}

void bump(
    int *p
){

    if(  !p ){
        return  ;
    }

    *p = (*p + 1) ;
    done :
    ;

}

int main(
){
    int i;
    int j;
    int sum = 0;
    int n = 0;

    if( (sum == 0) ){
        n = 1 ;
    } 
    else {
        n = 2 ;
    } 

    if( n ){
        n = (n + 1) ;
    }

    if( (n > 100) ){
        ;    }    else {
        n = (n * 10) ;
    }

    if( (n == 20) ){
        n = (n + 1) ;
    }
    else {
        ;    }

    if( (n < 0) ){
        n = 0 ;
    }
    else {
        if( (n > 10) ){
            n = (n - 1) ;
        }
        else {
            n = 5 ;
        }

    }

    // Assigns and tests in one step: n is 20, so j becomes 0 and the branch is skipped.
    if( (j = (n - 20)) ){
        sum = 100 ;
    }

    if( (sum += (n ? 1 : 2)) ){
        sum += 1000 ;
    }

    printf( "if %d %d %d\n", n, j, sum ) ;
    sum = 0 ;
    for( i = 0, j = 10; (i < j); i++, j-- )
        sum = (sum + i) ;

    for( ; ;  ){
        n++ ;
        if( (n > 30) ){
            break ;
        }

    } 

    while( (n > 25))
        n-- ;

    while( (n < 0))
        ;

    do {
        n = (n - 2) ;
        // In a do loop, continue goes to the condition, so n runs 23, 21, 19 and stops.
        continue ;
    } 
    while( (n > 20)) ;

    do 
        n++ ;
    while( (n < 22)) ;

    do 
        ;
    while( (n < 0)) ;

    for( i = 0; (i < 3); i++ )
        ;

    while( (i < 6)){
        i++ ;
        sum++ ;
    }

    printf( "loops %d %d %d\n", n, i, sum ) ;
    i = 0 ;
    // Jumping back here repeats the increment until i is 5.
    again :
    i++ ;
    if( (i < 5) ){
        goto again ;
    }

    { 
        int t = (i * 2);

        { 
            sum = (sum + t) ;
        } 
    } 
    /* three comments*/
    /* in a row*/
    // and one empty line

    BUMP_TWICE( &n )    printf( "jumps %d %d %d %d %d %d %d\n", i, sum, classify( 1 ), classify( 3 ), classify( 4 ), classify( 9 ), n ) ;
    return 0 ;
}

