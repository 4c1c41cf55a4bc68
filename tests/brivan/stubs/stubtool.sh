#!/bin/sh
# Test stand-in for every program brivan runs.
#
# Installed under each tool's name (a link to this file); it appends one line
# to $STUB_LOG with its name and every argument in angle brackets, then leaves
# the files the next step of the pipeline reads. The compiler stand-ins link
# the program they are asked to build to this file too, so the generated
# programs are stubs as well.
#
# Environment:
#   STUB_LOG          the log file
#   STUB_FAIL         comma-separated names that exit with status 1
#   STUB_VARSOFBITS   when set, a failing run_sim (or user* program) leaves
#                     qel_work/varsOfBits_error.txt
#   STUB_DSP_HEADERS  comma-separated headers dasvik leaves in qel_work/c/
#   STUB_MATH_HEADER  the math header a back end leaves in qel_work/c/
#   STUB_HEDRIN_SKIP  when set, hedrin -write writes nothing
#   STUB_GPP_VERSION  the first line of "g++ --version"
#   STUB_SAY          what a failing program prints before it exits
#   STUB_WAIT         the program of this name leaves waiting.<name> and
#                     waits until a file "release" appears
#   STUB_HANG         the program of this name leaves waiting.<name>, starts
#                     a process in the background and never ends
#   STUB_ORPHAN       the program of this name leaves a process running in
#                     the background when it ends
#   STUB_STDIN        when set, the design's programs keep what they read on
#                     standard input in qel_work/in.<name>

name=${0##*/}

if [ -n "$STUB_LOG" ]; then
    {
        printf '%s' "$name"
        for a in "$@"; do printf ' <%s>' "$a"; done
        printf '\n'
    } >>"$STUB_LOG"
fi

# write PATH [TEXT]: creates the file (and its directory) with the text.
write() {
    case $1 in */*) mkdir -p "${1%/*}" ;; esac
    printf '%s' "${2-stub
}" >"$1"
}

# value OPTION ARGS...: the argument after OPTION.
value() {
    option=$1
    shift
    while [ $# -gt 1 ]; do
        if [ "$1" = "$option" ]; then
            printf '%s' "$2"
            return
        fi
        shift
    done
}

has() {
    word=$1
    shift
    for a in "$@"; do [ "$a" = "$word" ] && return 0; done
    return 1
}

if [ "$name" = g++ ] || [ "$name" = gcc ]; then
    if has --version "$@"; then
        printf '%s\n' "${STUB_GPP_VERSION:-g++ (GCC) 12.2.0}"
        exit 0
    fi
fi

case $name in
run_bvnpa | run_pfl | run_sim | run_erep | user*)
    [ -n "$STUB_STDIN" ] && cat >"qel_work/in.$name"
    ;;
esac

if [ "$name" = "$STUB_ORPHAN" ]; then
    sleep 1000 &
fi

if [ "$name" = "$STUB_HANG" ]; then
    sleep 1000 &
    : >"waiting.$name"
    while :; do sleep 1; done
fi

if [ "$name" = "$STUB_WAIT" ]; then
    : >"waiting.$name"
    tries=0
    while [ ! -e release ] && [ $tries -lt 600 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
fi

case ",$STUB_FAIL," in
*",$name,"*)
    [ -n "$STUB_SAY" ] && printf '%s\n' "$STUB_SAY" >&2
    if [ -n "$STUB_VARSOFBITS" ]; then
        case $name in run_sim | user*) write qel_work/varsOfBits_error.txt "x 8 8
" ;; esac
    fi
    exit 1
    ;;
esac

case $name in
norvik | tessel)
    write "$(value -o "$@")"
    ;;
brivanChk)
    write "$2"
    ;;
marnox)
    write "$3"
    ;;
gastor)
    prefix=$(value -mfile "$@")
    list=$(cat qel_work/input.lst 2>/dev/null)
    while :; do
        case $list in *";"*) ;; *) break ;; esac
        source=${list%%;*}
        list=${list#*;}
        out=$prefix${source##*/}
        if [ -f "$source" ]; then
            mkdir -p "${out%/*}"
            cat "$source" >"$out"
        else
            write "$out" "/* $source */
"
        fi
    done
    ;;
hedrin)
    if has -read "$@"; then
        write "$(value -inc "$@")"
    elif [ -z "$STUB_HEDRIN_SKIP" ]; then
        prefix= suffix= adds= files=
        nl='
'
        while [ $# -gt 0 ]; do
            case $1 in
            -inc) shift ;;
            -p) prefix=$2; shift ;;
            -s) suffix=$2; shift ;;
            -add) [ -n "$2" ] && adds="$adds#include \"$2\"$nl"; shift ;;
            -*) ;;
            *) files="$files$1$nl" ;;
            esac
            [ $# -gt 0 ] && shift
        done
        printf '%s' "$files" | while IFS= read -r c_file; do
            case $c_file in */*) dir=${c_file%/*}/ ;; *) dir= ;; esac
            out=$dir$prefix${c_file##*/}$suffix
            { printf '%s' "$adds"; cat "$c_file" 2>/dev/null; } >"$out"
        done
    fi
    ;;
lumbra)
    write "$2"
    write qel_work/vartab.lst
    write qel_work/ptrtab.lst
    ;;
pendor)
    write "$2"
    ;;
pardel)
    write "$2"
    write "$(value -out_info "$@")"
    ;;
selvik)
    write "$4"
    ;;
selvad)
    write "$4"
    write qel_work/brivaner_work/_bvn_evfunc___.c '#include "my_eval.h"
#include <math.h>
int x;
'
    write qel_work/sim/sim__evfunc__.c "/* evaluation */
"
    ;;
rumbel)
    write "$5"
    ;;
bvn_erep)
    write "$3"
    ;;
dasvik | ostrin | ormak)
    write "$(value -oc "$@")"
    if [ "$name" = dasvik ]; then
        write qel_work/dspout.pfl "dspout
"
        headers=$STUB_DSP_HEADERS,
        while [ -n "$headers" ]; do
            header=${headers%%,*}
            headers=${headers#*,}
            [ -n "$header" ] && write "qel_work/c/$header" "/* helper */
"
        done
    fi
    [ -n "$STUB_MATH_HEADER" ] && write "qel_work/c/$STUB_MATH_HEADER" "/* math */
"
    ;;
g++ | gcc)
    out=$(value -o "$@")
    rm -f "$out"
    ln -s "$(readlink -f "$0")" "$out"
    ;;
run_pfl)
    write qel_work/profile.pfl "profile
"
    ;;
run_sim)
    write qel_work/result.pfl "result
"
    ;;
run_bvnpa | run_erep | dumaro) ;;
*)
    # A program named with -run stands in for both measured programs.
    write qel_work/profile.pfl "profile by $name
"
    write qel_work/result.pfl "result by $name
"
    ;;
esac
exit 0
