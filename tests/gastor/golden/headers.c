
// FILE = main.c

struct from_h {
    int v;
};

struct from_hpp {
    int v;
};

struct from_upper_h {
    int v;
};

struct no_file {
    int v;
};

struct dotted_dir {
    int v;
};

typedef int hidden_t ;
typedef int kept_t ;

enum hidden_e {
    HE
}  ;

enum kept_e {
    KE
}  ;

int hidden_global;
int kept_global;

int helper(
){

    return 0 ;
}

int main(
){

    // The same graph written with -no_incldef lacks this local; main returns kept_local, so the
    // result is 2 either way.
    int hidden_local = 1;
    int kept_local = 2;

    return kept_local ;
}

