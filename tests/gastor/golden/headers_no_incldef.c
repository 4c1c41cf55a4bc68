
// FILE = main.c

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

// With -no_incldef, hidden_t is not written ahead of this typedef.
typedef int kept_t ;

enum kept_e {
    KE
}  ;

int kept_global;

int main(
){

    int kept_local = 2;

    return kept_local ;
}

