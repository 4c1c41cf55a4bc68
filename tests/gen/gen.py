#!/usr/bin/env python3
"""Writes a random floating-point C design that brivan should convert.

    gen.py SEED OUTDIR [--avoid SHAPE,...]
    gen.py --shapes

The same seed and the same avoided shapes always give the same design. OUTDIR
receives main.c (with proc.c and design.h when the design is split over
files) and design.json: the functions that must compute in integers, the
output ports main prints and the brivan runs to make (style, options, rate).

Every value is kept inside a bound known here, so the float program is well
conditioned: each expression carries the interval of its values, every
assignment scales its right-hand side into the bound of what it writes,
divisors keep away from zero and math arguments stay inside their domains.
Conditions on floating values either select between branches that agree
where the condition flips (max, min, clamps) or compare values known here
(inputs, tables, counters) with a threshold well away from all of them, so a
small quantisation error never takes another branch. No value is read
before it is written.
"""
import argparse
import json
import math
import os
import random
import contextlib
import re
import sys

# Shapes a design may draw; --avoid takes any of them out. Each is drawn
# with its probability per design (or per place, where noted in the code).
SHAPES = {
    "double": "double as the design's floating type (else float)",
    "mix": "float and double in one expression: double literals, casts, double locals and helpers in float code",
    "array2d": "2-D arrays (globals, locals)",
    "array3d": "3-D arrays (globals, locals)",
    "param2d": "2-D and 3-D array parameters of module and helper functions",
    "rowptr": "pointer-to-row parameters, T (*m)[C]",
    "volatile": "volatile coefficient tables and pointers walking them",
    "late_decl": "declarations after statements (in main and in converted code)",
    "int_nested_cond": "nested ?: on int values",
    "ptr_walk": "local pointers walking arrays for reading, *p++",
    "ptr_write": "writes through local pointers (into parameters and globals)",
    "fmath": "float names of the math functions (sinf, sqrtf, ...)",
    "math": "the double math functions, their domains respected",
    "round_math": "floor, ceil, fmod, modf, frexp on values known away from their jumps",
    "cond_div": "?: with a division in a branch",
    "const_local": "const floating locals",
    "struct": "structs by pointer, struct globals, arrays of structs",
    "struct_twin": "a struct global of the type of a module's struct parameter, written by the module (or a helper "
                   "it hands the parameter to) in members the parameter leaves alone, which main prints",
    "struct_shared": "one struct of main handed to two module calls (two modules, or one module twice), the second "
                     "reading what the first wrote",
    "static_local": "static locals keeping state across calls",
    "const_global": "const coefficient tables",
    "multi_file": "several source files, a header with extern globals",
    "directives": "fixedP, int, input/output and float directives",
    "helper": "helper functions returning float or double values",
    "outparam": "helper functions returning results through pointer parameters",
    "switch": "switch on int values",
    "while": "while and do-while loops with int conditions",
    "fcond": "if on floating values compared with thresholds far from every value",
    "fcond_logic": "an int test and && or || in front of such an if's floating comparison",
    "int_cast": "int casts of floating values known away from integers",
    "int_data": "int arrays as data, loop bounds read from them",
    "global_io": "globals as module inputs and outputs",
    "two_calls": "one module called on two different sets of arrays",
    "chain": "a module reading what another module wrote",
    "inout": "arrays read and written by a module",
    "div": "divisions by values bounded away from zero",
    "compound": "compound assignments",
    "unused_local": "a floating local that nothing reads",
    "cond_calls": "math and helper calls in the branches of ?: (int conditions)",
    "cond_arith": "arithmetic with literals and int counters in the branches of ?:",
    "partial_io": "arrays read and written by a module that leaves some elements as they were",
    "amdl": "runs with -amdl",
    "options": "runs with -max 16/24, -rnd r, -ovf s, -erate 0.1/1",
}

FP = ("float", "double")


def fmt_num(v):
    s = "%.6g" % v
    if "." not in s and "e" not in s and "inf" not in s:
        s += ".0"
    return s


class Ex:
    """An expression: its text, the interval of its values, its C type and,
    when every value it can take is known here, their set."""

    __slots__ = ("text", "lo", "hi", "typ", "vals", "leaf")

    def __init__(self, text, lo, hi, typ, vals=None, leaf=False):
        self.text, self.lo, self.hi, self.typ, self.vals, self.leaf = text, lo, hi, typ, vals, leaf

    @property
    def mag(self):
        return max(abs(self.lo), abs(self.hi))


class Slot:
    """A place holding values: a variable, an array, a member, *p."""

    def __init__(self, text, typ, bound, dims=(), writable=True, vals=None, kind="local"):
        self.text = text  # the C text that names it (x, st->v, gs.a, *out)
        self.typ = typ  # float, double, int
        self.bound = bound  # |value| <= bound (floating); (lo, hi) for int
        self.dims = list(dims)  # macro names of the sizes
        self.writable = writable
        self.vals = vals  # every value it can hold, when known
        self.kind = kind


class Func:
    def __init__(self, name, ret, typ):
        self.name = name
        self.ret = ret  # C return type
        self.typ = typ  # the floating type the function computes in
        self.params = []  # (decl text, directive or None)
        self.decls = []  # declaration lines at the head
        self.body = []  # statement lines (indented by one level)
        self.keeps_float = False
        self.used_i = set()
        self.counter = 0
        self.statics = []
        self.ctx = None  # a module's context at the end of its body


class Ctx:
    """What an expression may read at one point of a function."""

    def __init__(self, gen, fn):
        self.gen = gen
        self.fn = fn
        self.slots = []  # readable slots
        self.wslots = []  # writable slots for plain assignments
        self.ints = []  # Ex of int values in scope
        self.loops = []  # (var, lo, hi) of the enclosing loops, innermost last
        self.helpers = []  # helpers this function may call
        self.owned = set()  # slots written only by their pattern (not plain targets)
        self.late = []  # declarations written in the middle of the body
        self.counters = []  # int counters the body may count up

    def loopvars(self):
        return [v for v in self.loops]


class Gen:
    def __init__(self, seed, avoid):
        self.seed = seed
        self.r = random.Random(seed)
        self.avoid = set(avoid)
        r = self.r
        self.on = {}
        probs = {
            "double": 0.35, "mix": 0.3, "array2d": 0.35, "array3d": 0.15, "param2d": 0.25, "rowptr": 0.15,
            "volatile": 0.15, "late_decl": 0.25, "int_nested_cond": 0.2, "ptr_walk": 0.3, "ptr_write": 0.2,
            "fmath": 0.2, "math": 0.6, "round_math": 0.25, "cond_div": 0.2, "const_local": 0.2, "struct": 0.4,
            "static_local": 0.35, "const_global": 0.5, "multi_file": 0.3, "directives": 0.25, "helper": 0.6,
            "outparam": 0.3, "switch": 0.3, "while": 0.35, "fcond": 0.3, "int_cast": 0.2, "int_data": 0.2,
            "global_io": 0.4, "two_calls": 0.2, "chain": 0.3, "inout": 0.35, "div": 0.6, "compound": 0.6,
            "amdl": 0.2, "options": 0.5, "unused_local": 0.15, "cond_calls": 0.5, "cond_arith": 0.6, "partial_io": 0.5,
        }
        for k, p in probs.items():
            drawn = r.random() < p
            self.on[k] = drawn and k not in self.avoid
        # Shapes added later draw from a stream of their own, so that the
        # designs of every seed stay what they were where the shape is off.
        self.later = random.Random(f"{seed}:later")
        self.on["fcond_logic"] = self.later.random() < 0.5 and "fcond_logic" not in self.avoid
        # The struct shapes after it have yet another, so that the fcond_logic
        # designs keep theirs. They add to the design the main stream drew and
        # take every choice of theirs from this stream (see overlay_structs).
        self.sx = random.Random(f"{seed}:structs")
        for k, p in (("struct_twin", 0.15), ("struct_shared", 0.15)):
            drawn = self.sx.random() < p
            self.on[k] = drawn and k not in self.avoid and "struct" not in self.avoid
        self.T = "double" if self.on["double"] else "float"
        self.files = {"main.c": [], "proc.c": [], "design.h": []}
        self.multi = self.on["multi_file"]
        # sizes as macros
        self.sizes = {}
        self.L = r.choice([4, 5, 6, 8])
        self.sizes["LEN"] = self.L
        self.sizes["ROWS"] = r.choice([2, 3])
        self.sizes["COLS"] = r.choice([3, 4])
        self.sizes["DEPTH"] = 2
        self.rounds = r.choice([1, 2, 3])
        self.names = set()
        self.funcs = []  # helpers and modules in definition order
        self.helpers = []
        self.modules = []
        self.structs = []  # (tag, members [(name, typ, dims, bound)])
        self.globals_main = []  # definition lines in the file of main
        self.globals_proc = []  # definition lines in the file of the modules
        self.externs = []  # extern lines for design.h
        self.gslots = []  # global slots modules may read: Slot
        self.gout = []  # output globals main prints: (name, typ, dims or member list)
        self.gin = []  # input globals main fills: (slot, fill)
        self.converted = []
        self.keeps_float = []
        self.ports = []
        self.has_math = False
        self.helper_names = set()
        self.no_calls = 0  # inside branches of ?: that must not call
        self.global_writer_taken = False  # a module writes the output globals

    # ---- small helpers ---------------------------------------------------------------
    def feat(self, name, p=1.0):
        return self.on.get(name, False) and self.r.random() < p

    def fresh(self, base):
        k = 1
        while f"{base}{k}" in self.names:
            k += 1
        self.names.add(f"{base}{k}")
        return f"{base}{k}"

    def lit(self, v, typ):
        if typ == "int":
            return str(int(v)) if v >= 0 else f"({int(v)})"
        s = fmt_num(v)
        if typ == "float":
            s += "f"
        return s if v >= 0 else f"({s})"

    def const(self, typ, lo=0.1, hi=2.0):
        vals = [0.125, 0.25, 0.3, 0.375, 0.5, 0.6, 0.625, 0.7, 0.75, 0.8, 0.9, 1.25, 1.5, 1.75, 2.0, 0.05, 0.2,
                0.45, 1.1, 0.35]
        vals = [v for v in vals if lo <= v <= hi] or [lo]
        return self.r.choice(vals)

    def ftyp(self, fn):
        """The floating type of a new value in fn: its own, or the other one now and then."""
        if self.on["mix"] and self.r.random() < 0.2:
            return "double" if fn.typ == "float" else "float"
        return fn.typ

    def c_lit(self, fn, v):
        """A literal in fn's type; in mixed designs a double literal now and then."""
        typ = fn.typ
        if self.on["mix"] and typ == "float" and self.r.random() < 0.25:
            typ = "double"
        return Ex(self.lit(v, typ), v, v, typ, vals={v}, leaf=True)

    # ---- intervals -------------------------------------------------------------------
    @staticmethod
    def rtype(a, b):
        if "double" in (a.typ, b.typ):
            return "double"
        if "float" in (a.typ, b.typ):
            return "float"
        return "int"

    def binop(self, a, op, b):
        typ = self.rtype(a, b)
        if op == "+":
            lo, hi = a.lo + b.lo, a.hi + b.hi
        elif op == "-":
            lo, hi = a.lo - b.hi, a.hi - b.lo
        elif op == "*":
            ps = [a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi]
            lo, hi = min(ps), max(ps)
        elif op == "/":
            assert b.lo > 0 or b.hi < 0
            ps = [a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi]
            lo, hi = min(ps), max(ps)
        else:
            raise ValueError(op)
        vals = None
        if a.vals is not None and b.vals is not None and len(a.vals) * len(b.vals) <= 4096 and (
                len(a.vals) == 1 or len(b.vals) == 1):
            vals = set()
            for x in a.vals:
                for y in b.vals:
                    vals.add(x + y if op == "+" else x - y if op == "-" else x * y if op == "*" else x / y)
        return Ex(f"{self.paren(a)} {op} {self.paren(b, op in '-/')}", lo, hi, typ, vals)

    @staticmethod
    def paren(e, strict=False):
        if e.leaf:
            return e.text
        return f"({e.text})"

    def neg(self, a):
        t = a.text if a.leaf else f"({a.text})"
        if t.startswith("-"):
            t = f"({t})"
        vals = {-v for v in a.vals} if a.vals is not None else None
        return Ex(f"-{t}", -a.hi, -a.lo, a.typ, vals)

    def scale_to(self, e, bound, fn):
        """e scaled by a constant so that |e| <= bound."""
        if e.mag <= bound:
            return e
        k = bound / e.mag
        # a plain constant at or below k
        for c in (1.0, 0.75, 0.5, 0.375, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125, 0.00390625):
            if c <= k:
                break
        else:
            c = k
        if c < 0.00390625:
            c = 2.0 ** math.floor(math.log2(k))
        return self.binop(e, "*", Ex(self.lit(c, fn.typ), c, c, fn.typ, leaf=True))

    # ---- leaves -------------------------------------------------------------------------
    def index(self, ctx, size_macro):
        """An index into a dimension of the macro's size, valid where it is written."""
        size = self.sizes[size_macro]
        r = self.r
        cands = [(str(r.randrange(size)), None)]
        for v, lo, hi in ctx.loops:
            if lo >= 0 and hi <= size - 1:
                cands += [(v, (lo, hi))] * 3
                cands.append((f"{size_macro} - 1 - {v}", None))
            if lo >= 0:
                cands.append((f"({v} + 1) % {size_macro}", None))
                if hi > size - 1:
                    cands += [(f"{v} % {size_macro}", None)] * 2
        return r.choice(cands)[0]

    def ref(self, ctx, s):
        """The text of one element of the slot, its indices valid where it is written."""
        text = s.text
        dims = list(s.dims)
        while "@" in text:
            text = text.replace("@", self.index(ctx, dims.pop(0)), 1)
        for d in dims:
            text += f"[{self.index(ctx, d)}]"
        return text

    def read_slot(self, ctx, s):
        text = self.ref(ctx, s)
        if s.typ == "int":
            lo, hi = s.bound
            return Ex(text, lo, hi, "int", s.vals, leaf=True)
        b = s.bound
        return Ex(text if not text.startswith("*") else text, -b, b, s.typ, s.vals, leaf=True)

    def int_leaf(self, ctx):
        cands = list(ctx.ints)
        for v, lo, hi in ctx.loops:
            cands.append(Ex(v, lo, hi, "int", set(range(lo, hi + 1)), leaf=True))
        if not cands:
            return None
        return self.r.choice(cands)

    def leaf(self, ctx, fn):
        r = self.r
        choice = r.random()
        if choice < 0.7 and ctx.slots:
            # data first: inputs weigh more than what the function writes itself
            fl = [s for s in ctx.slots if s.typ != "int"]
            if fl:
                weights = [3 if not s.writable else 1 for s in fl]
                s = r.choices(fl, weights)[0]
                return self.read_slot(ctx, s)
        if choice < 0.85:
            il = self.int_leaf(ctx)
            if il is not None:
                if self.r.random() < 0.5:
                    # an int counter in floating arithmetic, cast or implicit
                    c = self.c_lit(fn, self.const(fn.typ, 0.05, 0.5))
                    cast = Ex(f"({fn.typ}){il.text}", il.lo, il.hi, fn.typ, il.vals, leaf=True)
                    return self.binop(cast if r.random() < 0.6 else il, "*", c)
                c = self.c_lit(fn, self.const(fn.typ, 0.05, 0.5))
                return self.binop(c, "*", il)
        v = self.const(fn.typ, 0.05, 2.0) * r.choice([1, 1, -1])
        return self.c_lit(fn, v)

    # ---- expressions --------------------------------------------------------------------
    NOT_DATA = {"float", "double", "int", "LEN", "ROWS", "COLS", "DEPTH"}

    def has_data(self, e):
        """The expression reads a variable (it is not a constant written out)."""
        for w in re.findall(r"\b[A-Za-z_]\w*", e.text):
            if w not in self.NOT_DATA and not re.fullmatch(r"(sqrt|exp|log|log10|sin|cos|tan|asin|acos|atan|atan2|"
                                                          r"sinh|cosh|tanh|pow|fabs|ldexp|floor|ceil|fmod|modf|"
                                                          r"frexp)f?", w) and w not in self.helper_names:
                return True
        return False

    def data_expr(self, ctx, fn, depth):
        """An expression that reads data (a few tries, then whatever came)."""
        for _ in range(4):
            e = self.expr(ctx, fn, depth)
            if self.has_data(e):
                return e
        return e

    def expr(self, ctx, fn, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.25:
            return self.leaf(ctx, fn)
        k = r.random()
        if k < 0.42:
            op = r.choice(["+", "-", "*", "+", "*"])
            return self.binop(self.expr(ctx, fn, depth - 1), op, self.expr(ctx, fn, depth - 1))
        if k < 0.52 and self.on["div"]:
            return self.binop(self.expr(ctx, fn, depth - 1), "/", self.divisor(ctx, fn, depth - 1))
        if k < 0.64 and (self.on["math"] or self.on["fmath"]) and not self.no_calls:
            e = self.math_call(ctx, fn, depth - 1)
            if e is not None:
                return e
        if k < 0.72:
            return self.select(ctx, fn, depth - 1)
        if k < 0.8 and ctx.helpers and not self.no_calls:
            e = self.helper_call(ctx, fn, depth - 1)
            if e is not None:
                return e
        if k < 0.85 and self.on["mix"]:
            e = self.expr(ctx, fn, depth - 1)
            t = r.choice(FP)
            return Ex(f"({t})({e.text})" if not e.leaf else f"({t}){e.text}", e.lo, e.hi, t, e.vals, leaf=True)
        if k < 0.9:
            return self.neg(self.expr(ctx, fn, depth - 1))
        return self.binop(self.expr(ctx, fn, depth - 1), r.choice(["+", "*"]), self.expr(ctx, fn, depth - 1))

    def positive(self, ctx, fn, depth, least):
        """A value of at least `least` whatever the data: c + e*e, c + fabs(e), or a constant."""
        r = self.r
        c = self.c_lit(fn, max(least, self.const(fn.typ, least, 2.0)))
        k = r.random()
        if k < 0.4:
            e = self.scale_to(self.expr(ctx, fn, depth), 2.0, fn)
            sq = self.binop(e, "*", e) if e.leaf else None
            if sq is not None:
                sq = Ex(sq.text, 0.0, e.mag * e.mag, sq.typ)
                return self.binop(c, "+", sq)
        if k < 0.7 and (self.on["math"] or self.on["fmath"]) and not self.no_calls:
            e = self.expr(ctx, fn, depth)
            name = self.mname(fn, "fabs")
            a = Ex(f"{name}({e.text})", 0.0, e.mag, self.mtyp(fn, name))
            return self.binop(c, "+", a)
        return c

    def divisor(self, ctx, fn, depth):
        d = self.positive(ctx, fn, depth, 0.5)
        return self.neg(d) if self.r.random() < 0.2 else d

    def mname(self, fn, base):
        # coshf, sinhf and tanhf are no math names to the converter: they stay
        # library calls in floating point, so the float code calls the double ones
        if self.on["fmath"] and fn.typ == "float" and self.r.random() < 0.6 and base not in ("sinh", "cosh", "tanh"):
            return base + "f"
        return base

    @staticmethod
    def mtyp(fn, name):
        return "float" if name.endswith("f") and name not in ("modf",) else "double"

    def math_call(self, ctx, fn, depth):
        r = self.r
        names = ["sqrt", "exp", "log", "log10", "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "sinh",
                 "cosh", "tanh", "pow", "fabs", "ldexp"]
        if self.on["round_math"]:
            names += ["floor", "ceil", "fmod", "modf", "frexp"]
        base = r.choice(names)
        name = self.mname(fn, base)
        if base in ("modf",) and name == "modf" and fn.typ == "float" and not self.on["mix"]:
            return None  # modf writes a double: only in double code, or float code mixing
        typ = self.mtyp(fn, name)
        self.has_math = True

        def arg(bound):
            return self.scale_to(self.expr(ctx, fn, depth), bound, fn)

        if base == "sqrt":
            a = self.positive(ctx, fn, depth, 0.1)
            return Ex(f"{name}({a.text})", math.sqrt(max(a.lo, 0)), math.sqrt(a.hi), typ)
        if base == "exp":
            a = arg(2.0)
            return Ex(f"{name}({a.text})", math.exp(a.lo), math.exp(a.hi), typ)
        if base in ("log", "log10"):
            a = self.positive(ctx, fn, depth, 0.25)
            f = math.log if base == "log" else math.log10
            return Ex(f"{name}({a.text})", f(a.lo), f(a.hi), typ)
        if base in ("sin", "cos"):
            a = arg(4.0)
            return Ex(f"{name}({a.text})", -1.0, 1.0, typ)
        if base == "tan":
            a = arg(1.0)
            return Ex(f"{name}({a.text})", math.tan(a.lo), math.tan(a.hi), typ)
        if base in ("asin", "acos"):
            a = arg(0.9)
            if base == "asin":
                return Ex(f"{name}({a.text})", math.asin(a.lo), math.asin(a.hi), typ)
            return Ex(f"{name}({a.text})", math.acos(a.hi), math.acos(a.lo), typ)
        if base == "atan":
            a = arg(8.0)
            return Ex(f"{name}({a.text})", math.atan(a.lo), math.atan(a.hi), typ)
        if base == "atan2":
            a = arg(4.0)
            b = self.positive(ctx, fn, depth, 0.5)
            return Ex(f"{name}({a.text}, {b.text})", -math.pi / 2, math.pi / 2, typ)
        if base in ("sinh", "cosh"):
            a = arg(2.0)
            if base == "sinh":
                return Ex(f"{name}({a.text})", math.sinh(a.lo), math.sinh(a.hi), typ)
            return Ex(f"{name}({a.text})", 1.0, math.cosh(a.mag), typ)
        if base == "tanh":
            a = arg(3.0)
            return Ex(f"{name}({a.text})", math.tanh(a.lo), math.tanh(a.hi), typ)
        if base == "pow":
            b = self.positive(ctx, fn, depth, 0.5)
            b = self.scale_to(b, 3.0, fn) if b.hi > 3.0 else b
            if b.lo < 0.5:
                return None
            ex = r.choice([2.0, 0.5, 1.5, 3.0, -1.0, -0.5])
            e = self.c_lit(fn, ex)
            vals = [b.lo ** ex, b.hi ** ex]
            return Ex(f"{name}({b.text}, {e.text})", min(vals), max(vals), typ)
        if base == "fabs":
            a = self.expr(ctx, fn, depth)
            return Ex(f"{name}({a.text})", 0.0, a.mag, typ)
        if base == "ldexp":
            a = arg(4.0)
            k = r.choice([-2, -1, 1, 2])
            il = self.int_leaf(ctx)
            if il is not None and il.hi - il.lo <= 3 and r.random() < 0.4:
                # an int exponent that the data decides, kept small
                f = min(2.0 ** il.lo, 2.0 ** il.hi), max(2.0 ** il.lo, 2.0 ** il.hi)
                return Ex(f"{name}({a.text}, {il.text})", min(a.lo * f[1], a.lo * f[0]), max(a.hi * f[1], a.hi * f[0]),
                          typ)
            f = 2.0 ** k
            return Ex(f"{name}({a.text}, {k})", a.lo * f, a.hi * f, typ)
        # the functions with jumps take known values away from the jumps
        kn = self.known(ctx, fn)
        if kn is None:
            return None
        if base in ("floor", "ceil"):
            if not self.margin_int(kn.vals, 0.05):
                return None
            f = math.floor if base == "floor" else math.ceil
            return Ex(f"{name}({kn.text})", f(kn.lo), f(kn.hi), typ)
        if base == "fmod":
            m = r.choice([0.75, 1.0, 1.5, 2.0])
            if not all(abs(v / m - round(v / m)) * m >= 0.05 for v in kn.vals):
                return None
            mv = self.c_lit(fn, m)
            return Ex(f"{name}({kn.text}, {mv.text})", -m, m, typ)
        if base == "frexp":
            if any(v == 0 for v in kn.vals):
                return None
            # away from powers of two, where the mantissa jumps
            if not all(abs(math.log2(abs(v)) - round(math.log2(abs(v)))) >= 0.08 for v in kn.vals):
                return None
            ev = self.fresh("ex")
            fn.decls.append(f"int {ev};")
            return Ex(f"{name}({kn.text}, &{ev})", -1.0, 1.0, typ)
        if base == "modf":
            if not self.margin_int(kn.vals, 0.05):
                return None
            ip = self.fresh("ip")
            fn.decls.append(f"{'float' if name == 'modff' else 'double'} {ip};")
            return Ex(f"{name}({kn.text}, &{ip})", -1.0, 1.0, typ)
        return None

    @staticmethod
    def margin_int(vals, m):
        return all(abs(v - round(v)) >= m for v in vals)

    def known(self, ctx, fn):
        """An expression of values all known here: a known slot or counter, scaled and shifted."""
        r = self.r
        cands = [s for s in ctx.slots if s.vals is not None and s.typ != "int"]
        opts = []
        if cands:
            s = r.choice(cands)
            opts.append(self.read_slot(ctx, s))
        il = self.int_leaf(ctx)
        if il is not None and il.vals is not None:
            opts.append(Ex(f"({fn.typ}){il.text}", il.lo, il.hi, fn.typ, il.vals, leaf=True))
        if not opts:
            return None
        e = r.choice(opts)
        a = self.const(fn.typ, 0.2, 1.5)
        b = r.choice([0.13, 0.27, 0.41, 0.33, 0.5, 0.71, 0.05])
        e = self.binop(e, "*", Ex(self.lit(a, fn.typ), a, a, fn.typ, {a}, leaf=True))
        e = self.binop(e, "+", Ex(self.lit(b, fn.typ), b, b, fn.typ, {b}, leaf=True))
        if e.vals is None:
            return None
        return e

    def select(self, ctx, fn, depth):
        """?: whose value is continuous where its condition flips, or decided by ints."""
        r = self.r
        k = r.random()
        il = self.int_leaf(ctx)
        if k < 0.35 and il is not None:
            if not self.on["cond_calls"]:
                self.no_calls += 1
            if self.on["cond_arith"]:
                a, b = self.expr(ctx, fn, depth), self.expr(ctx, fn, depth)
            else:
                a, b = self.leafish(ctx, fn), self.leafish(ctx, fn)
            if not self.on["cond_calls"]:
                self.no_calls -= 1
            cond = self.int_cond(ctx, il)
            if self.on["int_nested_cond"] and r.random() < 0.5:
                # an int chosen by nested ?:, then used as a factor
                i2 = self.int_leaf(ctx)
                c2 = self.int_cond(ctx, i2)
                x = Ex(f"({cond} ? ({c2} ? {i2.text} : 1) : 2)", min(0, i2.lo, 1), max(2, i2.hi), "int", leaf=True)
                f = self.c_lit(fn, 0.25)
                return self.binop(a, "+", self.binop(f, "*", x))
            return Ex(f"{cond} ? {a.text} : {b.text}", min(a.lo, b.lo), max(a.hi, b.hi), self.rtype(a, b))
        a = self.leafish(ctx, fn)
        for _ in range(3):
            b = self.leafish(ctx, fn)
            if b.text != a.text:
                break
        if k < 0.55:
            return Ex(f"{a.text} > {b.text} ? {a.text} : {b.text}", max(a.lo, b.lo), max(a.hi, b.hi),
                      self.rtype(a, b))
        if k < 0.7:
            return Ex(f"{a.text} < {b.text} ? {a.text} : {b.text}", min(a.lo, b.lo), min(a.hi, b.hi),
                      self.rtype(a, b))
        if k < 0.8:
            z = self.c_lit(fn, 0.0)
            return Ex(f"{a.text} >= {z.text} ? {a.text} : -{a.text}", 0.0, a.mag, a.typ)
        c = self.const(fn.typ, 0.25, 1.5)
        cl = self.c_lit(fn, c)
        if self.on["cond_div"] and r.random() < 0.5:
            d = self.c_lit(fn, r.choice([2.0, 4.0, 1.5]))
            dv = d.lo
            return Ex(f"{a.text} > {cl.text} ? {a.text} / {d.text} : {cl.text} / {d.text}", max(a.lo, c) / dv,
                      max(a.hi, c) / dv, a.typ)
        return Ex(f"{a.text} > {cl.text} ? {cl.text} : {a.text}", min(a.lo, c), min(a.hi, c), a.typ)

    def leafish(self, ctx, fn):
        """A leaf for a branch or operand of ?:; without the cond_arith shape a variable or a constant."""
        for _ in range(6):
            e = self.leaf(ctx, fn)
            if self.on["cond_arith"] or e.leaf:
                break
        else:
            e = self.c_lit(fn, self.const(fn.typ, 0.1, 1.0))
        if not e.leaf:
            return Ex(f"({e.text})", e.lo, e.hi, e.typ, e.vals, leaf=True)
        return e

    def int_cond(self, ctx, il):
        r = self.r
        v = il.text
        if il.leaf is False or not v.replace("_", "").isalnum():
            v = f"({v})"
        span = max(1, il.hi - il.lo)
        forms = [f"{v} % 2 == 0", f"({v} & 1)", f"{v} < {il.lo + max(1, span // 2)}", f"{v} % 3 != 1",
                 f"{v} > {il.lo}"]
        c = r.choice(forms)
        if r.random() < 0.3:
            o = self.int_leaf(ctx)
            ov = o.text
            c2 = r.choice([f"{ov} > {o.lo}", f"{ov} % 2 == 1", f"{ov} < {o.hi}"])
            c = f"({c} {r.choice(['&&', '||'])} {c2})"
        else:
            c = f"({c})"
        return c

    def helper_call(self, ctx, fn, depth):
        hs = [h for h in ctx.helpers if h["kind"] == "val"]
        if not hs:
            return None
        h = self.r.choice(hs)
        args = []
        for p in h["params"]:
            if p[0] == "val":
                args.append(self.arg_value(ctx, fn, depth, p[1], p[2]).text)
            elif p[0] == "int":
                il = self.int_leaf(ctx)
                if il is None or il.lo < 0 or il.hi > p[2]:
                    args.append(str(self.r.randrange(p[2] + 1)))
                else:
                    args.append(il.text)
            elif p[0] == "arr":
                arrs = [s for s in ctx.slots if len(s.dims) == 1 and "@" not in s.text and s.typ == p[1] and self.sizes[s.dims[0]] >= self.L
                        and s.bound <= p[2] and s.kind != "volatile"]
                if not arrs:
                    return None
                args.append(self.r.choice(arrs).text)
        lo, hi = h["range"]
        return Ex(f"{h['name']}({', '.join(args)})", lo, hi, h["typ"], leaf=True)

    def arg_value(self, ctx, fn, depth, typ, bound):
        """An argument for a parameter of the type and bound. The front end computes float
        arithmetic in double, so a computed value handed to a float parameter mixes the two:
        without the mix shape a float parameter gets a variable or a constant."""
        if typ == "float" and not self.on["mix"]:
            for _ in range(6):
                e = self.leaf(ctx, fn)
                if e.leaf and e.mag <= bound and e.typ == "float":
                    return e
            return self.c_lit(fn, self.const(typ, 0.1, min(bound, 2.0)))
        return self.scale_to(self.expr(ctx, fn, depth), bound, fn)

    # ---- statements ---------------------------------------------------------------------
    def assign(self, ctx, fn, slot, e, ind):
        text = self.ref(ctx, slot)
        e = self.scale_to(e, slot.bound, fn)
        return [ind + f"{text} = {e.text};"]

    def new_local(self, ctx, fn, typ, bound, init=None, late=False, const=False):
        name = self.fresh("t")
        q = "const " if const else ""
        s = Slot(name, typ, bound, kind="late" if late and self.on["late_decl"] else "local")
        if late and self.on["late_decl"]:
            return s, f"{q}{typ} {name} = {init};" if init is not None else f"{typ} {name};"
        if init is None:
            init = self.lit(0.0, typ)
        fn.decls.append(f"{q}{typ} {name} = {init};")
        return s, None

    def loop_var(self, fn, ctx):
        for v in ("i", "j", "k", "u"):
            if v not in [l[0] for l in ctx.loops]:
                fn.used_i.add(v)
                return v
        return None

    def stmts(self, ctx, fn, budget, ind, lvl):
        """Statements of one block; locals declared in it are not seen after it."""
        before = (list(ctx.slots), list(ctx.wslots))
        out = self.block_stmts(ctx, fn, budget, ind, lvl)
        if lvl > 0 or ind != "    ":
            late = [s for s in ctx.slots if s.kind == "late" and s not in before[0]]
            ctx.slots = [s for s in ctx.slots if s not in late]
            ctx.wslots = [s for s in ctx.wslots if s not in late]
        return out

    def block_stmts(self, ctx, fn, budget, ind, lvl):
        out = []
        r = self.r
        while budget > 0:
            budget -= 1
            k = r.random()
            targets = [s for s in ctx.wslots if s not in ctx.owned]
            if k < 0.3 and targets:
                s = r.choice(targets)
                out += self.assign(ctx, fn, s, self.data_expr(ctx, fn, 3), ind)
            elif k < 0.42 and lvl < 2:
                out += self.loop_stmt(ctx, fn, ind, lvl)
            elif k < 0.5:
                out += self.accumulate(ctx, fn, ind, lvl)
            elif k < 0.58 and self.on["compound"]:
                out += self.two_step(ctx, fn, ind)
            elif k < 0.66 and lvl < 3:
                out += self.if_stmt(ctx, fn, ind, lvl)
            elif k < 0.72 and self.on["switch"] and lvl < 3:
                out += self.switch_stmt(ctx, fn, ind, lvl)
            elif k < 0.78 and self.on["while"] and lvl < 2:
                out += self.while_stmt(ctx, fn, ind, lvl)
            elif k < 0.84 and self.on["outparam"] and ctx.helpers:
                out += self.outparam_call(ctx, fn, ind)
            elif k < 0.9 and (self.on["ptr_walk"] or self.on["ptr_write"]) and lvl < 2:
                out += self.ptr_stmt(ctx, fn, ind)
            elif k < 0.95 and self.on["late_decl"]:
                s, decl = self.new_local(ctx, fn, self.ftyp(fn), 4.0, late=True,
                                         init=self.scale_to(self.expr(ctx, fn, 2), 4.0, fn).text)
                if decl:
                    out.append(ind + decl)
                ctx.slots.append(s)
                ctx.wslots.append(s)
            elif ctx.counters and lvl > 0 and r.random() < 0.5:
                c = r.choice(ctx.counters)
                out += [ind + f"if ({c} < 5)", ind + f"    {c}++;"]
            elif targets:
                s = r.choice(targets)
                out += self.assign(ctx, fn, s, self.data_expr(ctx, fn, 2), ind)
        return out

    def loop_stmt(self, ctx, fn, ind, lvl):
        r = self.r
        v = self.loop_var(fn, ctx)
        if v is None:
            return []
        ints_n = [e for e in ctx.ints if e.text == "n"]
        if ints_n and r.random() < 0.5:
            hi = ints_n[0].hi
            lim, top = "n", hi - 1
        else:
            macro = r.choice([m for m in ("LEN", "ROWS", "COLS") if m in self.used_sizes] or ["LEN"])
            self.used_sizes.add(macro)
            lim, top = macro, self.sizes[macro] - 1
        ctx.loops.append((v, 0, top))
        body = self.stmts(ctx, fn, r.randint(1, 3), ind + "    ", lvl + 1)
        ctx.loops.pop()
        if not body:
            return []
        return [ind + f"for ({v} = 0; {v} < {lim}; {v}++) {{"] + body + [ind + "}"]

    def accumulate(self, ctx, fn, ind, lvl):
        """acc = c; for (...) acc += e; with the accumulator's bound from the trip count."""
        r = self.r
        v = self.loop_var(fn, ctx)
        if v is None or lvl >= 2:
            return []
        macro = r.choice(["LEN", "ROWS", "COLS"]) if r.random() < 0.3 else "LEN"
        self.used_sizes.add(macro)
        trips = self.sizes[macro]
        lim = macro
        ints_n = [e for e in ctx.ints if e.text == "n"]
        if ints_n and r.random() < 0.4:
            lim, trips = "n", ints_n[0].hi
        ctx.loops.append((v, 0, trips - 1))
        e = self.scale_to(self.expr(ctx, fn, 2), 2.0, fn)
        ctx.loops.pop()
        c0 = self.const(fn.typ, 0.0, 1.0) if r.random() < 0.5 else 0.0
        bound = abs(c0) + trips * e.mag + 1e-9
        acc, _ = self.new_local(ctx, fn, fn.typ, bound)
        op = r.choice(["+=", "-="]) if self.on["compound"] else "="
        ctx.loops.append((v, 0, trips - 1))
        e = self.scale_to(self.expr(ctx, fn, 2), 2.0, fn)
        ctx.loops.pop()
        bound = abs(c0) + trips * e.mag + 1e-9
        acc.bound = max(bound, 1e-3)
        if op == "=":
            line = f"{acc.name if hasattr(acc, 'name') else acc.text} = {acc.text} + {self.paren(e)};"
        else:
            line = f"{acc.text} {op} {e.text};"
        out = [ind + f"{acc.text} = {self.lit(c0, fn.typ)};",
               ind + f"for ({v} = 0; {v} < {lim}; {v}++)",
               ind + "    " + line]
        ctx.slots.append(acc)
        return out

    def two_step(self, ctx, fn, ind):
        """t = e1; t op= e2; on a local of its own."""
        r = self.r
        e1 = self.scale_to(self.expr(ctx, fn, 2), 2.0, fn)
        t, _ = self.new_local(ctx, fn, fn.typ, 8.0)
        op = r.choice(["+=", "-=", "*=", "/="])
        if op in ("+=", "-="):
            e2 = self.scale_to(self.expr(ctx, fn, 2), 2.0, fn)
            t.bound = e1.mag + e2.mag + 1e-9
        elif op == "*=":
            e2 = self.scale_to(self.expr(ctx, fn, 2), 1.5, fn)
            t.bound = e1.mag * e2.mag + 1e-9
        else:
            if not self.on["div"]:
                return []
            e2 = self.divisor(ctx, fn, 1)
            t.bound = e1.mag / min(abs(e2.lo), abs(e2.hi)) + 1e-9
        t.bound = max(t.bound, 1e-3)
        ctx.slots.append(t)
        return [ind + f"{t.text} = {e1.text};", ind + f"{t.text} {op} {e2.text};"]

    def if_stmt(self, ctx, fn, ind, lvl):
        r = self.r
        k = r.random()
        targets = [s for s in ctx.wslots if s not in ctx.owned and s.typ != "int"]
        if k < 0.3 and targets:
            # clamp: continuous where the condition flips
            s = r.choice([t for t in targets if not t.dims] or targets)
            text = self.ref(ctx, s)
            c = self.const(fn.typ, 0.1, s.bound)
            cl = self.lit(c, fn.typ)
            ncl = self.lit(-c, fn.typ)
            out = [ind + f"if ({text} > {cl})", ind + f"    {text} = {cl};"]
            if r.random() < 0.5:
                out += [ind + f"else if ({text} < {ncl})", ind + f"    {text} = {ncl};"]
            return out
        if k < 0.45 and targets:
            # running maximum or minimum
            s = r.choice([t for t in targets if not t.dims] or targets)
            if s.dims:
                return []
            e = self.leafish(ctx, fn)
            e = self.scale_to(e, s.bound, fn)
            if not e.leaf:
                return []
            rel = r.choice([">", "<"])
            return [ind + f"if ({e.text} {rel} {s.text})", ind + f"    {s.text} = {e.text};"]
        if k < 0.6 and self.on["fcond"]:
            kn = self.known(ctx, fn)
            if kn is not None:
                t = self.threshold(kn.vals)
                if t is not None:
                    cond = f"{kn.text} > {self.lit(t, fn.typ)}"
                    if self.on["fcond_logic"]:
                        cond = self.logic_prefix(ctx, cond)
                    a = self.stmts(ctx, fn, r.randint(1, 2), ind + "    ", lvl + 1)
                    b = self.stmts(ctx, fn, r.randint(0, 2), ind + "    ", lvl + 1)
                    return self.if_text(ind, cond, a, b)
        il = self.int_leaf(ctx)
        if il is None:
            return []
        cond = self.int_cond(ctx, il)
        if cond.startswith("(") and cond.endswith(")"):
            cond = cond[1:-1]
        a = self.stmts(ctx, fn, r.randint(1, 2), ind + "    ", lvl + 1)
        b = self.stmts(ctx, fn, r.randint(0, 2), ind + "    ", lvl + 1)
        return self.if_text(ind, cond, a, b)

    def logic_prefix(self, ctx, cond):
        """An int test in front of the floating comparison, which C then computes only when the
        int test lets it: its arithmetic must convert all the same."""
        lr = self.later
        ints = list(ctx.ints) + [Ex(v, lo, hi, "int", None, leaf=True) for v, lo, hi in ctx.loops]
        if not ints or lr.random() < 0.2:
            return cond
        il = lr.choice(ints)
        v = il.text if il.text.replace("_", "").isalnum() else f"({il.text})"
        test = lr.choice([f"{v} > {il.lo}", f"{v} < {il.hi}", f"{v} % 2 == 0"])
        return f"{test} {lr.choice(['&&', '||'])} {cond}"

    @staticmethod
    def if_text(ind, cond, a, b):
        if not a:
            return []
        out = [ind + f"if ({cond}) {{"] + a
        if b:
            out += [ind + "} else {"] + b
        return out + [ind + "}"]

    @staticmethod
    def threshold(vals):
        vs = sorted(vals)
        if len(vs) < 2:
            return None
        span = max(vs[-1] - vs[0], 1e-9)
        gaps = [(vs[i + 1] - vs[i], i) for i in range(len(vs) - 1) if vs[i + 1] - vs[i] >= max(0.1, 0.05 * span)]
        if not gaps:
            return None
        g, i = max(gaps)
        return round((vs[i] + vs[i + 1]) / 2, 4)

    def switch_stmt(self, ctx, fn, ind, lvl):
        il = self.int_leaf(ctx)
        if il is None:
            return []
        v = il.text
        m = self.r.choice([2, 3])
        out = [ind + f"switch ({v} % {m}) {{"]
        for c in range(m):
            label = f"case {c}:" if c < m - 1 or self.r.random() < 0.5 else "default:"
            body = self.stmts(ctx, fn, self.r.randint(1, 2), ind + "    ", lvl + 1)
            if any(re.match(r"\s*(const )?(float|double|int) ", l) for l in body[:1]):
                # a label cannot stand right before a declaration
                out += [ind + label + " {"] + body + [ind + "    break;", ind + "}"]
            else:
                out += [ind + label] + body + [ind + "    break;"]
        return out + [ind + "}"]

    def while_stmt(self, ctx, fn, ind, lvl):
        r = self.r
        v = self.loop_var(fn, ctx)
        if v is None:
            return []
        top = r.randint(1, 4)
        lim_n = [e for e in ctx.ints if e.text == "n"]
        data = [s for s in ctx.slots if s.typ == "int" and s.dims and "@" not in s.text]
        if data and r.random() < 0.5:
            # a bound read from the int data
            s = r.choice(data)
            cond = f"{v} < {self.ref(ctx, s)}"
            top = s.bound[1]
        elif lim_n and r.random() < 0.5:
            cond = f"{v} < n && {v} < {top}"
            top = min(top, lim_n[0].hi)
        else:
            cond = f"{v} < {top}"
        if top < 1:
            return []
        ctx.loops.append((v, 0, max(top - 1, 0)))
        body = self.stmts(ctx, fn, r.randint(1, 2), ind + "    ", lvl + 1)
        ctx.loops.pop()
        if not body:
            return []
        if r.random() < 0.3:
            return [ind + f"{v} = 0;", ind + "do {"] + body + [ind + f"    {v}++;", ind + f"}} while ({cond});"]
        return [ind + f"{v} = 0;", ind + f"while ({cond}) {{"] + body + [ind + f"    {v}++;", ind + "}"]

    def outparam_call(self, ctx, fn, ind):
        hs = [h for h in self.helpers if h["kind"] == "out" and h in ctx.helpers]
        if not hs:
            return []
        h = self.r.choice(hs)
        args = []
        for p in h["params"]:
            if p[0] == "val":
                args.append(self.arg_value(ctx, fn, 2, p[1], p[2]).text)
            elif p[0] == "int":
                args.append(str(self.r.randrange(p[2] + 1)))
        outs = []
        for p in h["outs"]:
            t, _ = self.new_local(ctx, fn, p[1], p[2])
            outs.append(t)
            args.append("&" + t.text)
        for t in outs:
            ctx.slots.append(t)
        return [ind + f"{h['name']}({', '.join(args)});"]

    def ptr_stmt(self, ctx, fn, ind):
        r = self.r
        v = self.loop_var(fn, ctx)
        if v is None:
            return []
        if self.on["ptr_write"] and r.random() < 0.5:
            arrs = [s for s in ctx.wslots if len(s.dims) == 1 and "@" not in s.text and s.dims[0] == "LEN" and s.typ in FP
                    and s not in ctx.owned]
            if not arrs:
                return []
            s = r.choice(arrs)
            p = self.fresh("q")
            fn.decls.append(f"{s.typ} *{p};")
            ctx.loops.append((v, 0, self.L - 1))
            e = self.scale_to(self.expr(ctx, fn, 2), s.bound, fn)
            ctx.loops.pop()
            return [ind + f"{p} = {s.text};", ind + f"for ({v} = 0; {v} < LEN; {v}++)", ind + f"    *{p}++ = {e.text};"]
        if not self.on["ptr_walk"]:
            return []
        arrs = [s for s in ctx.slots if len(s.dims) == 1 and "@" not in s.text and s.dims[0] == "LEN" and s.typ in FP]
        if not arrs:
            return []
        s = r.choice(arrs)
        p = self.fresh("p")
        q = "volatile " if s.kind == "volatile" else ""
        fn.decls.append(f"const {q}{s.typ} *{p};")
        c = self.const(fn.typ, 0.1, 1.0)
        acc, _ = self.new_local(ctx, fn, fn.typ, self.L * c * s.bound + 1e-9)
        ctx.slots.append(acc)
        return [ind + f"{p} = {s.text};", ind + f"{acc.text} = {self.lit(0.0, fn.typ)};",
                ind + f"for ({v} = 0; {v} < LEN; {v}++)",
                ind + f"    {acc.text} += *{p}++ * {self.lit(c, fn.typ)};"]

    # ---- helpers ------------------------------------------------------------------------
    def make_helper(self):
        r = self.r
        typ = self.T
        if self.on["mix"] and r.random() < 0.4:
            typ = "double" if self.T == "float" else "float"
        name = self.fresh(r.choice(["shape", "gain", "mixv", "curve", "soft", "blend"]))
        fn = Func(name, typ, typ)
        ctx = Ctx(self, fn)
        ctx.helpers = list(self.helpers)
        params = []
        kind = "out" if self.on["outparam"] and r.random() < 0.4 else "val"
        nval = r.randint(1, 3)
        pnames = ["a", "b", "c"]
        for k in range(nval):
            b = r.choice([1.0, 2.0, 4.0])
            params.append(("val", typ, b))
            fn.params.append(f"{typ} {pnames[k]}")
            ctx.slots.append(Slot(pnames[k], typ, b, writable=False, kind="param"))
        if r.random() < 0.3:
            params.append(("int", "int", 3))
            fn.params.append("int steps")
            ctx.ints.append(Ex("steps", 0, 3, "int", set(range(4)), leaf=True))
        if r.random() < 0.3 and kind == "val":
            b = r.choice([1.0, 2.0])
            params.append(("arr", typ, b))
            fn.params.append(f"const {typ} *v")
            ctx.slots.append(Slot("v", typ, b, dims=["LEN"], writable=False, kind="param"))
        self.used_sizes = {"LEN"}
        body = self.stmts(ctx, fn, r.randint(0, 2), "    ", 1)
        outs = []
        if kind == "out":
            lines = body
            for k in range(r.randint(1, 2)):
                ob = r.choice([1.0, 2.0, 4.0])
                on = f"out{k}"
                fn.params.append(f"{typ} *{on}")
                outs.append(("out", typ, ob))
                e = self.scale_to(self.data_expr(ctx, fn, 3), ob, fn)
                lines.append(f"    *{on} = {e.text};")
            fn.ret = "void"
            fn.body = lines
            rng = (0.0, 0.0)
        else:
            e = self.data_expr(ctx, fn, 3)
            if e.mag > 8.0:
                e = self.scale_to(e, 8.0, fn)
            fn.body = body + [f"    return {e.text};"]
            rng = (e.lo, e.hi)
        h = {"name": name, "typ": typ, "params": params, "outs": outs, "range": rng, "kind": kind, "fn": fn}
        self.helpers.append(h)
        self.helper_names.add(name)
        self.funcs.append(fn)
        self.converted.append(name)
        return h

    # ---- modules ------------------------------------------------------------------------
    def make_struct(self):
        tag = self.fresh("st")
        members = [("g", self.T, [], 1.0, "in"), ("acc", self.T, [], 4.0, "out"), ("w", self.T, ["LEN"], 2.0, "out"),
                   ("cnt", "int", [], (0, 100), "in")]
        if self.on["mix"] and self.r.random() < 0.5:
            other = "double" if self.T == "float" else "float"
            members.append(("h", other, [], 2.0, "out"))
        self.structs.append((tag, members))
        return tag, members

    def struct_slots(self, base, members, sep, writable_out=True):
        slots = []
        for name, typ, dims, b, role in members:
            if typ == "int":
                slots.append(Slot(f"{base}{sep}{name}", "int", (0, 100), dims, writable=False))
            else:
                slots.append(Slot(f"{base}{sep}{name}", typ, b, dims, writable=(role == "out") and writable_out))
        return slots

    def make_module(self, idx, inputs_avail):
        """A void function called under a module directive; returns its description."""
        r = self.r
        T = self.T
        name = self.fresh(r.choice(["process", "filter", "update", "smooth", "transform", "step"]))
        fn = Func(name, "void", T)
        ctx = Ctx(self, fn)
        ctx.helpers = list(self.helpers)
        params = []  # (role, ...) for main's call
        self.used_sizes = {"LEN"}
        direct = self.on["directives"]

        def pdir(role):
            if direct and r.random() < 0.4:
                return "input" if role == "in" else "output" if role == "out" else "inout"
            return None

        # input arrays
        for k in range(r.randint(1, 2)):
            pname = f"x{k}" if k else "x"
            form = r.choice(["ptr", "arr", "sized"])
            c = "const " if r.random() < 0.6 else ""
            decl = f"{c}{T} *{pname}" if form == "ptr" else f"{c}{T} {pname}[]" if form == "arr" else \
                f"{c}{T} {pname}[LEN]"
            fn.params.append((decl, pdir("in")))
            if self.on["chain"] and r.random() < 0.5:
                # fed by another module's output: values not known here
                s = Slot(pname, T, 1.0, ["LEN"], writable=False, kind="param")
                params.append(("in", s, None))
            else:
                # main fills it with a * ((i * q + r + k) % m) - b: values known here
                m = r.choice([5, 7, 9, 11])
                a = r.choice([0.125, 0.2, 0.25]) if m < 9 else r.choice([0.125, 0.2])
                off = r.choice([0.0, 0.05, -0.05, 0.1])
                b = a * (m - 1) / 2 + off
                vals = {a * k - b for k in range(m)}
                s = Slot(pname, T, max(abs(v) for v in vals), ["LEN"], writable=False, vals=vals, kind="param")
                params.append(("in", s, (a, b, m)))
            ctx.slots.append(s)
        # 2-D input
        if self.on["param2d"] or self.on["rowptr"]:
            if r.random() < 0.7:
                pname = "mat"
                if self.on["rowptr"] and (not self.on["param2d"] or r.random() < 0.5):
                    decl = f"{T} (*{pname})[COLS]"
                    dims = ["ROWS", "COLS"]
                elif self.on["array3d"] and r.random() < 0.3:
                    decl = f"{T} {pname}[DEPTH][ROWS][COLS]"
                    dims = ["DEPTH", "ROWS", "COLS"]
                else:
                    decl = f"{T} {pname}[ROWS][COLS]"
                    dims = ["ROWS", "COLS"]
                fn.params.append((decl, None))
                s = Slot(pname, T, 1.0, dims, writable=False, kind="param")
                params.append(("in2", s))
                ctx.slots.append(s)
                self.used_sizes.update(dims)
        # int data
        if self.on["int_data"] and r.random() < 0.6:
            fn.params.append((f"const int *sel", None))
            s = Slot("sel", "int", (0, 3), ["LEN"], writable=False, kind="param")
            params.append(("sel", s))
            ctx.slots.append(s)
        # outputs
        nout = r.randint(1, 2)
        outs = []
        for k in range(nout):
            pname = f"y{k}" if k else "y"
            b = r.choice([1.0, 2.0, 4.0, 8.0])
            decl = f"{T} *{pname}" if r.random() < 0.6 else f"{T} {pname}[]"
            fn.params.append((decl, pdir("out")))
            s = Slot(pname, T, b, ["LEN"], kind="param")
            params.append(("out", s))
            outs.append(s)
            ctx.wslots.append(s)  # read only once written
        if self.on["inout"] and r.random() < 0.6:
            b = r.choice([2.0, 4.0])
            fn.params.append((f"{T} *io", pdir("inout")))
            s = Slot("io", T, b, ["LEN"], kind="param")
            params.append(("io", s))
            ctx.slots.append(s)
            ctx.wslots.append(s)
        if (self.on["param2d"] or self.on["rowptr"]) and r.random() < 0.4:
            b = r.choice([2.0, 4.0])
            if self.on["rowptr"] and r.random() < 0.5:
                decl = f"{T} (*mo)[COLS]"
            else:
                decl = f"{T} mo[ROWS][COLS]"
            fn.params.append((decl, None))
            s = Slot("mo", T, b, ["ROWS", "COLS"], kind="param")
            params.append(("out2", s))
            ctx.wslots.append(s)
            self.used_sizes.update(["ROWS", "COLS"])
        # scalars by value
        for k in range(r.randint(0, 2)):
            pname = ["gain", "bias"][k]
            b = 1.0
            fn.params.append((f"{T} {pname}", pdir("in")))
            known = {self.const(T, 0.1, 1.0) for _ in range(1)}
            s = Slot(pname, T, b, writable=False, kind="param")
            params.append(("val", s))
            ctx.slots.append(s)
        # struct by pointer / array of structs
        if self.on["struct"] and r.random() < 0.6:
            tag, members = self.structs[0] if self.structs and r.random() < 0.5 else self.make_struct()
            if r.random() < 0.7:
                fn.params.append((f"struct {tag} *st", pdir("inout")))
                params.append(("struct", tag, members))
                for s in self.struct_slots("st", members, "->"):
                    ctx.slots.append(s)
                    if s.writable:
                        ctx.wslots.append(s)
            else:
                fn.params.append((f"struct {tag} sa[]", None))
                params.append(("structs", tag, members))
                ctx.loops_hint = True
                # members of an element: sa[@] takes an index like a first dimension
                for nm, typ, dims, b, role in members:
                    s = Slot("sa[@]." + nm, typ, b if typ != "int" else (0, 100), ["LEN"] + dims,
                             writable=(role == "out" and typ != "int"), kind="structs")
                    ctx.slots.append(s)
                    if s.writable:
                        ctx.wslots.append(s)
        # scalar out
        if r.random() < 0.5:
            b = r.choice([1.0, 4.0])
            fn.params.append((f"{T} *out", pdir("out")))
            s = Slot("*out", T, b, kind="param")
            params.append(("sout", s))
            ctx.wslots.append(s)
            outs.append(s)
        # the count
        nhi = self.L
        nlo = self.L - 1 if r.random() < 0.5 else self.L
        fn.params.append(("int n", None))
        params.append(("n", nlo, nhi))
        ctx.ints.append(Ex("n", nlo, nhi, "int", set(range(nlo, nhi + 1)), leaf=True))
        # globals the module reads and writes. The search judges an output
        # global at every module call that writes it, main prints it once a
        # round: only a module called once a round writes them, and only one.
        twice = self.on["two_calls"] and idx == 0
        writer = not twice and not self.global_writer_taken
        if writer:
            self.global_writer_taken = True
        for s in self.gslots:
            ctx.slots.append(s)
            if s.writable and (writer or s.kind != "gout"):
                ctx.wslots.append(s)
        # locals
        for k in range(r.randint(1, 3)):
            b = r.choice([1.0, 2.0, 4.0])
            init = self.scale_to(self.data_expr(ctx, fn, 2), b, fn).text if r.random() < 0.7 else None
            s, _ = self.new_local(ctx, fn, self.ftyp(fn), b, init=init)
            ctx.slots.append(s)
            ctx.wslots.append(s)
            if direct and r.random() < 0.3:
                self.local_directive(fn, s)
        if self.on["array2d"] and r.random() < 0.4:
            name2 = self.fresh("buf")
            fn.decls.append(f"{T} {name2}[ROWS][COLS];")
            self.used_sizes.update(["ROWS", "COLS"])
            s = Slot(name2, T, 2.0, ["ROWS", "COLS"])
            # filled before it is read
            fill = self.fill_loops(ctx, fn, s, "    ")
            fn.body += fill
            ctx.slots.append(s)
            ctx.wslots.append(s)
        elif r.random() < 0.4:
            name1 = self.fresh("buf")
            init = ", ".join(self.lit(self.const(T, 0.0, 1.0), T).strip("()") for _ in range(self.L))
            fn.decls.append(f"{T} {name1}[LEN] = {{{init}}};")
            s = Slot(name1, T, 2.0, ["LEN"])
            ctx.slots.append(s)
            ctx.wslots.append(s)
        if self.on["const_local"]:
            c = self.const(T, 0.1, 1.5)
            cn = self.fresh("kc")
            fn.decls.append(f"const {T} {cn} = {self.lit(c, T)};")
            ctx.slots.append(Slot(cn, T, c, writable=False, vals={c}))
        if self.on["static_local"] and r.random() < 0.6:
            sn = self.fresh("state")
            fn.decls.append(f"static {T} {sn} = {self.lit(0.0, T)};")
            s = Slot(sn, T, 2.0)
            ctx.slots.append(s)
            ctx.wslots.append(s)
        if self.on["int_cast"] and r.random() < 0.5:
            kn = self.known(ctx, fn)
            if kn is not None and kn.lo > -0.5 and self.margin_int(kn.vals, 0.05):
                cnt = self.fresh("cnt")
                fn.decls.append(f"int {cnt};")
                lo, hi = int(math.trunc(kn.lo)), int(math.trunc(kn.hi))
                fn.body.append(f"    {cnt} = (int)({kn.text});")
                ctx.ints.append(Ex(cnt, lo, hi, "int", {int(math.trunc(v)) for v in kn.vals}, leaf=True))
        if r.random() < 0.4:
            cnt = self.fresh("cnt")
            fn.decls.append(f"int {cnt} = 0;")
            ctx.ints.append(Ex(cnt, 0, 5, "int", set(range(6)), leaf=True))
            ctx.counters = [cnt]
        body = fn.body
        body += self.stmts(ctx, fn, r.randint(1, 3), "    ", 0)
        # every output is written
        for s in [p[1] for p in params if p[0] in ("out", "out2")]:
            body += self.fill_loops(ctx, fn, s, "    ")
            ctx.slots.append(s)
        if not self.on["partial_io"]:
            # every element of an array read and written is written too
            for s in [p[1] for p in params if p[0] == "io"]:
                body += self.fill_loops(ctx, fn, s, "    ")
        for p in params:
            if p[0] == "structs":
                body += self.struct_array_loop(ctx, fn, p[2], "    ")
        body += self.stmts(ctx, fn, r.randint(0, 2), "    ", 0)
        for s in ctx.wslots:
            if s.text == "*out":
                body += self.assign(ctx, fn, s, self.data_expr(ctx, fn, 3), "    ")
        for s in ctx.wslots:
            if s.kind == "gout" and not s.dims:
                body += self.assign(ctx, fn, s, self.data_expr(ctx, fn, 2), "    ")
            elif s.kind == "gout":
                body += self.fill_loops(ctx, fn, s, "    ")
        fn.body = body
        fn.ctx = ctx
        self.funcs.append(fn)
        self.modules.append((fn, params))
        self.converted.append(name)
        return fn, params

    def local_directive(self, fn, s):
        r = self.r
        k = r.random()
        if k < 0.25 and not self.narrow:
            ib = max(1, math.ceil(math.log2(s.bound + 1e-9)) + 1)
            w = 32
            fn.decls[-1] += f" //brivan fixedP {w}:{w - ib - 1}"
        elif k < 0.4:
            fn.decls[-1] += " //brivan float"
            fn.keeps_float = True

    def fill_loops(self, ctx, fn, s, ind):
        """Loops writing every element of an array slot."""
        lines = []
        vs = []
        for d in s.dims:
            v = self.loop_var(fn, ctx)
            ctx.loops.append((v, 0, self.sizes[d] - 1))
            vs.append(v)
        depth = len(s.dims)
        for k, (d, v) in enumerate(zip(s.dims, vs)):
            lines.append(ind + "    " * k + f"for ({v} = 0; {v} < {d}; {v}++)" + (" {" if k == depth - 1 else ""))
        inner = ind + "    " * depth
        extra = self.stmts(ctx, fn, self.r.randint(0, 1), inner, 2) if depth == 1 else []
        e = self.scale_to(self.data_expr(ctx, fn, 3), s.bound, fn)
        target = s.text
        for v in vs:
            target = target.replace("@", v, 1) if "@" in target else target + f"[{v}]"
        lines += extra + [inner + f"{target} = {e.text};", ind + "    " * (depth - 1) + "}"]
        for _ in vs:
            ctx.loops.pop()
        return lines

    def struct_array_loop(self, ctx, fn, members, ind):
        fn.used_i.add("i")
        ctx.loops.append(("i", 0, self.L - 1))
        lines = [ind + "for (i = 0; i < LEN; i++) {"]
        for nm, typ, dims, b, role in members:
            if role != "out" or typ == "int":
                continue
            target = f"sa[i].{nm}" + "".join(f"[{self.index(ctx, d)}]" for d in dims)
            e = self.scale_to(self.data_expr(ctx, fn, 2), b, fn)
            lines.append(ind + f"    {target} = {e.text};")
        ctx.loops.pop()
        return lines + [ind + "}"]

    # ---- globals --------------------------------------------------------------------------
    def make_globals(self):
        r = self.r
        T = self.T
        L = self.L
        if self.on["const_global"]:
            vals = [round(r.uniform(-1, 1) * 8) / 8 for _ in range(L)]
            name = self.fresh("coef")
            self.globals_proc.append(f"const {T} {name}[LEN] = {{{', '.join(self.lit(v, T).strip('()') for v in vals)}}};")
            self.externs.append(f"extern const {T} {name}[LEN];")
            self.gslots.append(Slot(name, T, 1.0, ["LEN"], writable=False, vals=set(vals), kind="const"))
        if self.on["volatile"]:
            vals = [round(r.uniform(-1, 1) * 8) / 8 for _ in range(L)]
            name = self.fresh("vtab")
            self.globals_proc.append(
                f"volatile {T} {name}[LEN] = {{{', '.join(self.lit(v, T).strip('()') for v in vals)}}};")
            self.externs.append(f"extern volatile {T} {name}[LEN];")
            self.gslots.append(Slot(name, T, 1.0, ["LEN"], writable=False, vals=set(vals), kind="volatile"))
        if self.on["global_io"]:
            # an input global main fills, an output global main prints
            name = self.fresh("gin")
            self.globals_main.append(f"{T} {name}[LEN];")
            self.externs.append(f"extern {T} {name}[LEN];")
            a, b = self.const(T, 0.1, 0.3), self.const(T, 0.1, 0.5)
            m = r.choice([5, 7, 9])
            vals = {a * k - b for k in range(m)}
            bound = max(abs(v) for v in vals)
            s = Slot(name, T, bound, ["LEN"], writable=False, vals=vals, kind="gin")
            self.gslots.append(s)
            self.gin.append((s, (a, b, m)))
            name = self.fresh("gout")
            if self.on["array2d"] and r.random() < 0.5:
                self.globals_proc.append(f"{T} {name}[ROWS][COLS];")
                self.externs.append(f"extern {T} {name}[ROWS][COLS];")
                s = Slot(name, T, 2.0, ["ROWS", "COLS"], kind="gout")
            elif self.on["array3d"] and r.random() < 0.5:
                self.globals_proc.append(f"{T} {name}[DEPTH][ROWS][COLS];")
                self.externs.append(f"extern {T} {name}[DEPTH][ROWS][COLS];")
                s = Slot(name, T, 2.0, ["DEPTH", "ROWS", "COLS"], kind="gout")
            elif r.random() < 0.5:
                self.globals_proc.append(f"{T} {name};")
                self.externs.append(f"extern {T} {name};")
                s = Slot(name, T, 4.0, [], kind="gout")
            else:
                self.globals_proc.append(f"{T} {name}[LEN];")
                self.externs.append(f"extern {T} {name}[LEN];")
                s = Slot(name, T, 2.0, ["LEN"], kind="gout")
            self.gslots.append(s)
            self.gout.append(s)
            if self.on["struct"] and r.random() < 0.5:
                tag, members = self.make_struct()
                gname = self.fresh("gs")
                self.globals_proc.append(f"struct {tag} {gname};")
                self.externs.append(f"extern struct {tag} {gname};")
                for s in self.struct_slots(gname, members, "."):
                    s.kind = "gout" if s.writable else "gsin"
                    if s.typ == "int" or not s.writable:
                        # members main would have to set: read as zero-initialised data only
                        s.bound = s.bound if s.typ == "int" else s.bound
                    self.gslots.append(s)
                self.gout.append(("struct", gname, members))
        if self.on["static_local"] and r.random() < 0.5:
            name = self.fresh("hist")
            self.globals_proc.append(f"static {T} {name}[LEN];")
            self.gslots.append(Slot(name, T, 2.0, ["LEN"], kind="gstate"))

    # ---- main -------------------------------------------------------------------------------
    def make_main(self):
        r = self.r
        T = self.T
        L = self.L
        lines = []
        decls = ["int i, r, n;"]
        late = self.on["late_decl"]
        arrays = {}  # main array name -> (vals or None)
        printed = []  # (port name, C expressions to print, typ)
        prelude = []
        rounds = []
        # int data
        # the call argument for each module param
        produced = []  # main arrays that a module wrote (for chaining)
        calls = []
        for mi, (fn, params) in enumerate(self.modules):
            ncalls = 2 if self.on["two_calls"] and mi == 0 else 1
            for ci in range(ncalls):
                args = []
                for p in params:
                    role = p[0]
                    if role == "in":
                        if p[2] is None:
                            fits = [a for a, bound in produced if bound <= p[1].bound]
                            if fits:
                                args.append(r.choice(fits))
                                continue
                            a, m = 0.25, 9
                            b = 1.0
                        else:
                            a, b, m = p[2]
                        name = self.fresh("in")
                        q = r.choice([1, 2, 3])
                        decls.append(f"{T} {name}[LEN];")
                        rounds.append(f"    for (i = 0; i < LEN; i++)")
                        rounds.append(f"        {name}[i] = {self.lit(a, T)} * ({T})((i * {q} + r + {mi}) % {m})"
                                      f" - {self.lit(b, T)};")
                        args.append(name)
                    elif role == "in2":
                        name = self.fresh("mat")
                        dims = p[1].dims
                        decls.append(f"{T} {name}" + "".join(f"[{d}]" for d in dims) + ";")
                        vs = ["i", "j", "k"][: len(dims)]
                        idx = "".join(f"[{v}]" for v in vs)
                        loops = [f"    {'    ' * k}for ({v} = 0; {v} < {d}; {v}++)" for k, (v, d) in
                                 enumerate(zip(vs, dims))]
                        rounds += loops
                        sm = " + ".join(f"{v} * {c}" for v, c in zip(vs, (3, 5, 7)))
                        rounds.append(f"    {'    ' * len(dims)}{name}{idx} = {self.lit(0.125, T)} * ({T})"
                                      f"(({sm} + r) % 9) - {self.lit(0.5, T)};")
                        args.append(name)
                    elif role == "sel":
                        name = self.fresh("sel")
                        vals = [r.randint(0, 3) for _ in range(L)]
                        decls.append(f"int {name}[LEN] = {{{', '.join(map(str, vals))}}};")
                        args.append(name)
                    elif role in ("out", "io", "out2"):
                        name = self.fresh("out" if role != "io" else "acc")
                        dims = p[1].dims
                        shape = "".join(f"[{d}]" for d in dims)
                        decls.append(f"{T} {name}{shape};")
                        vs = ["i", "j", "k"][: len(dims)]
                        for k, (v, d) in enumerate(zip(vs, dims)):
                            prelude.append(f"    {'    ' * k}for ({v} = 0; {v} < {d}; {v}++)")
                        idx = "".join(f"[{v}]" for v in vs)
                        init = self.lit(0.0, T) if role != "io" else \
                            f"{self.lit(0.25, T)} * ({T})(i % 4) - {self.lit(0.3, T)}"
                        prelude.append(f"    {'    ' * len(dims)}{name}{idx} = {init};")
                        args.append(name)
                        printed.append((name, name, dims, T))
                        if role == "out" and len(dims) == 1:
                            produced.append((name, p[1].bound))
                    elif role == "val":
                        if r.random() < 0.4:
                            args.append(self.lit(self.const(T, 0.1, 1.0), T))
                        else:
                            name = self.fresh("g")
                            c0, c1 = self.const(T, 0.1, 0.6), self.const(T, 0.05, 0.2)
                            decls.append(f"{T} {name};")
                            rounds.append(f"    {name} = {self.lit(c0, T)} + {self.lit(c1, T)} * ({T})r;")
                            args.append(name)
                    elif role == "struct":
                        tag, members = p[1], p[2]
                        name = self.fresh("s")
                        decls.append(f"struct {tag} {name};")
                        prelude += self.struct_init(name, members, "    ")
                        args.append("&" + name)
                        printed.append((name, ("struct", name, members), [], T))
                    elif role == "structs":
                        tag, members = p[1], p[2]
                        name = self.fresh("sv")
                        decls.append(f"struct {tag} {name}[LEN];")
                        prelude.append("    for (i = 0; i < LEN; i++) {")
                        prelude += self.struct_init(f"{name}[i]", members, "        ")
                        prelude.append("    }")
                        args.append(name)
                        printed.append((name, ("structs", name, members), [], T))
                    elif role in ("twin", "shared"):
                        args.append("&" + self.overlay_local(p, decls, prelude, printed))
                    elif role == "sout":
                        name = self.fresh("res")
                        decls.append(f"{T} {name} = {self.lit(0.0, T)};")
                        args.append("&" + name)
                        printed.append((name, name, [], T))
                    elif role == "n":
                        nlo, nhi = p[1], p[2]
                        if nlo == nhi:
                            args.append("LEN" if r.random() < 0.5 else str(nhi))
                        else:
                            args.append("n")
                calls.append(f"    {fn.name}({', '.join(args)}); //brivan module")
        # outputs of globals
        for g in self.gout:
            if isinstance(g, tuple):
                printed.append((g[1], ("struct", g[1], g[2]), [], T))
            else:
                printed.append((g.text, g.text, g.dims, T))
        printed += self.overlay_printed
        # input globals
        fills = []
        for s, (a, b, m) in self.gin:
            fills.append(f"    for (i = 0; i < LEN; i++)")
            fills.append(f"        {s.text}[i] = {self.lit(a, T)} * ({T})((i * 2 + r) % {m}) - {self.lit(b, T)};")
        body = []
        body += prelude
        if late:
            # declarations after the first statements
            body.insert(0, f"    n = LEN - 1;")
            late_decl = decls[1:]
            decls = decls[:1]
            body = [body[0]] + ["    " + d for d in late_decl] + body[1:]
        else:
            body.insert(0, f"    n = LEN - 1;")
        body.append("    for (r = 0; r < ROUNDS; r++) {")
        body.append("        n = LEN - r % 2;")
        body += ["    " + l for l in rounds + fills]
        body += ["    " + c for c in calls]
        for name, what, dims, typ in printed:
            body += ["        " + l for l in self.print_lines(name, what, dims)]
        body.append("    }")
        ev = next((p for p in printed if isinstance(p[1], str) and len(p[2]) == 1), None)
        if ev is not None:
            body.append(f"    evaluate({ev[0]}, LEN); //brivan evFunc")
        else:
            first = printed[0]
            if isinstance(first[1], str) and not first[2]:
                body.append(f"    evaluate(&{first[0]}, 1); //brivan evFunc")
            else:
                body.append(f"    evaluate(0, 0); //brivan evFunc")
        body.append("    return 0;")
        self.ports = [p[0] for p in printed]
        extra = [v for v in ("j", "k") if any(re.search(rf"\b{v}\b", l.split("//")[0]) for l in body)]
        if extra:
            decls.insert(1, f"int {', '.join(extra)};")
        self.main_lines = ["int main(int argc, char *argv[])", "{"] + ["    " + d for d in decls] + \
            ([""] if decls else []) + body + ["}"]

    def overlay_local(self, p, decls, prelude, printed):
        """main's struct for an overlay parameter: a new one per call, or, for the
        struct handed to several calls, the one made at the first."""
        role, tag, members, shown = p
        if role == "shared" and tag in self.shared_locals:
            return self.shared_locals[tag]
        with self.stream(self.sx):
            name = self.fresh("tv" if role == "twin" else "sv_")
            decls.append(f"struct {tag} {name};")
            T = self.T
            for nm, typ, dims, b, _ in members:
                # values with many bits set, so that a copy through any format shows; the
                # step of an array member is a power of two, so that c0 - c1 * e rounds once
                # whether main computes it in float or in wider registers
                c0, c1 = self.const(typ, 0.1, 0.9), self.r.choice([0.0625, 0.125])
                if dims:
                    prelude.append(f"    {{ int e; for (e = 0; e < LEN; e++) {name}.{nm}[e] = {self.lit(c0, typ)}"
                                   f" - {self.lit(c1, typ)} * ({typ})e; }}")
                else:
                    prelude.append(f"    {name}.{nm} = {self.lit(c0, typ)};")
            printed.append((name, ("struct", name, shown), [], T))
        if role == "shared":
            self.shared_locals[tag] = name
        return name

    # ---- the struct shapes drawn from their own stream ------------------------------------------
    @contextlib.contextmanager
    def stream(self, r):
        """Every draw inside comes from r: the main stream stays where it was."""
        saved, self.r = self.r, r
        try:
            yield
        finally:
            self.r = saved

    def ncalls(self, mi):
        return 2 if self.on["two_calls"] and mi == 0 else 1

    def overlay_structs(self):
        """struct_twin and struct_shared add to the modules already drawn: a parameter, statements at the
        end of the body, main's struct and what main prints. Where the design has no module that fits,
        the shape is off."""
        self.shared_locals = {}
        self.overlay_printed = []
        with self.stream(self.sx):
            if self.on["struct_twin"]:
                self.on["struct_twin"] = self.make_twin()
            if self.on["struct_shared"]:
                self.on["struct_shared"] = self.make_shared()

    def overlay_members(self, base):
        T = self.T
        tag = self.fresh(base)
        members = [("g", T, [], 1.0, "in"), ("acc", T, [], 2.0, "out"), ("last", T, [], 2.0, "out")]
        if self.r.random() < 0.4:
            members.append(("w", T, ["LEN"], 2.0, "out"))
        if self.on["mix"] and self.r.random() < 0.4:
            members.append(("h", "double" if T == "float" else "float", [], 1.0, "out"))
        self.r.shuffle(members)
        self.structs.append((tag, members))
        return tag, members

    def member_write(self, ctx, fn, text, m, extra=(), keep=False):
        """Lines writing member m (name, typ, dims, bound, role) named by text (p->acc, gs.acc): from the
        function's data and the slots in extra; with keep, half of what it held stays."""
        nm, typ, dims, b, _ = m
        out = []
        v = None
        if dims:
            v = self.loop_var(fn, ctx)
            ctx.loops.append((v, 0, self.L - 1))
            out.append(f"    for ({v} = 0; {v} < LEN; {v}++)")
            text = f"{text}[{v}]"
        saved = ctx.slots
        ctx.slots = ctx.slots + list(extra)
        e = self.data_expr(ctx, fn, 2)
        for s in extra:
            # the members handed in are read for sure, not only when the draw picks them
            if self.r.random() < 0.7 or keep:
                e = self.binop(self.read_slot(ctx, s), "+", self.scale_to(e, 1.0, fn))
        ctx.slots = saved
        if keep:
            e = self.binop(Ex(text, -b, b, typ, leaf=True), "*", self.c_lit(fn, 0.5))
            e = self.binop(e, "+", self.scale_to(self.data_expr(ctx, fn, 2), b / 2, fn))
        else:
            # away from zero: a member printed on a line of its own whose
            # expression cancels (-v + v) would be all zeros, and no format
            # meets a rate relative to a peak of 0
            c = self.const(typ, b / 4, b / 2)
            e = self.binop(self.c_lit(fn, c), "+", self.scale_to(e, c / 2, fn))
        e = self.scale_to(e, b, fn)
        out.append(("        " if dims else "    ") + f"{text} = {e.text};")
        if dims:
            ctx.loops.pop()
        return out

    def member_slot(self, text, m):
        nm, typ, dims, b, _ = m
        return Slot(f"{text}{nm}", typ, b, dims, writable=False, kind="param")

    def make_twin(self):
        r = self.r
        once = [k for k in range(len(self.modules)) if self.ncalls(k) == 1]
        if not once:
            return False  # the global is an output main prints once a round: one call writes it
        fn, params = self.modules[r.choice(once)]
        ctx = fn.ctx
        tag, members = self.overlay_members("tw")
        outs = [m for m in members if m[4] == "out"]
        # the parameter names some of the members, the global others (and maybe some of the same)
        named = r.sample(outs, r.randint(1, len(outs) - 1))
        rest = [m for m in outs if m not in named]
        glob = r.sample(rest, r.randint(1, len(rest))) + [m for m in named if r.random() < 0.3]
        reads_g = r.random() < 0.7
        gname = self.fresh("gtw")
        self.globals_proc.append(f"struct {tag} {gname};")
        self.externs.append(f"extern struct {tag} {gname};")
        fn.params.append((f"struct {tag} *tw", None))
        # a member converted code only reads goes back quantised; one it never names comes back as it was
        shown = [m for m in members if m[4] != "in" or not reads_g or self.on["partial_io"]]
        params.append(("twin", tag, members, shown))
        self.overlay_printed.append((gname, ("struct", gname, [m for m in members if m in glob]), [], self.T))
        gin = [m for m in members if m[0] == "g"]
        if r.random() < 0.5:
            # the module hands its parameter on to a helper that names the members
            hname = self.fresh("hold")
            h = Func(hname, "void", fn.typ)
            hctx = Ctx(self, h)
            bv = r.choice([1.0, 2.0])
            h.params = [f"struct {tag} *t", f"{fn.typ} v"]
            hctx.slots = [Slot("v", fn.typ, bv, writable=False, kind="param")]
            extra = [self.member_slot("t->", gin[0])] if reads_g else []
            lines = []
            for m in named:
                lines += self.member_write(hctx, h, f"t->{m[0]}", m, extra)
            gl = []
            in_helper = r.random() < 0.5
            for m in glob:
                gl += self.member_write(hctx if in_helper else ctx, h if in_helper else fn, f"{gname}.{m[0]}", m)
            h.body = lines + gl if in_helper and r.random() < 0.5 else gl + lines if in_helper else lines
            if not in_helper:
                fn.body += gl
            arg = self.arg_value(ctx, fn, 2, fn.typ, bv)
            fn.body.append(f"    {hname}(tw, {arg.text});")
            self.funcs.insert(self.funcs.index(fn), h)
            self.helpers.append({"name": hname, "typ": fn.typ, "params": [], "outs": [], "range": (0.0, 0.0),
                                 "kind": "struct", "fn": h})
            self.helper_names.add(hname)
        else:
            extra = [self.member_slot("tw->", gin[0])] if reads_g else []
            blocks = [self.member_write(ctx, fn, f"tw->{m[0]}", m, extra) for m in named]
            blocks += [self.member_write(ctx, fn, f"{gname}.{m[0]}", m) for m in glob]
            r.shuffle(blocks)
            for b in blocks:
                fn.body += b
        return True

    def make_shared(self):
        r = self.r
        users = [k for k in range(len(self.modules))]
        if len(users) == 1 and self.ncalls(0) == 1:
            return False  # one call a round: nothing reads what another call wrote
        if len(users) == 2 and self.ncalls(0) == 2 and r.random() < 0.4:
            users = [0]  # one module twice
        tag, members = self.overlay_members("sh")
        outs = [m for m in members if m[4] == "out"]
        gin = [m for m in members if m[0] == "g"]
        # the first call writes some members, the next reads them and writes others; a member
        # nobody names comes back as main set it
        first = r.sample(outs, r.randint(1, len(outs) - 1 if len(outs) > 2 else 1))
        second = [m for m in outs if m not in first]
        second = r.sample(second, r.randint(1, len(second)))
        shown = []
        reads_g = False
        for k, mi in enumerate(users):
            fn, params = self.modules[mi]
            ctx = fn.ctx
            fn.params.append((f"struct {tag} *sp", None))
            params.append(("shared", tag, members, shown))
            g = [self.member_slot("sp->", gin[0])] if r.random() < 0.5 else []
            reads_g = reads_g or bool(g)
            if len(users) == 1:
                # called twice: each call keeps half of what the last one left and adds its own
                for m in first:
                    fn.body += self.member_write(ctx, fn, f"sp->{m[0]}", m, g, keep=True)
                for m in second:
                    fn.body += self.member_write(ctx, fn, f"sp->{m[0]}", m,
                                                 g + [self.member_slot("sp->", x) for x in first])
            elif k == 0:
                for m in first:
                    fn.body += self.member_write(ctx, fn, f"sp->{m[0]}", m, g, keep=self.ncalls(mi) == 2)
            else:
                for m in second:
                    fn.body += self.member_write(ctx, fn, f"sp->{m[0]}", m,
                                                 g + [self.member_slot("sp->", x) for x in first])
        shown += [m for m in members if m[4] != "in" or not reads_g or self.on["partial_io"]]
        return True

    def struct_init(self, name, members, ind):
        out = []
        for nm, typ, dims, b, role in members:
            if typ == "int":
                out.append(ind + f"{name}.{nm} = {self.r.randint(0, 9)};")
            elif dims:
                out.append(ind + f"{{ int e; for (e = 0; e < LEN; e++) {name}.{nm}[e] = {self.lit(0.0, typ)}; }}")
            else:
                out.append(ind + f"{name}.{nm} = {self.lit(self.const(typ, 0.1, 0.9), typ)};")
        return out

    def print_lines(self, name, what, dims):
        if isinstance(what, tuple):
            kind, base, members = what
            out = [f'printf("{name}");']
            if kind == "struct":
                elems = [base]
                loop = False
            else:
                elems = [f"{base}[i]"]
                loop = True
            inner = []
            for e in elems:
                for nm, typ, mdims, b, role in members:
                    if role == "in" and typ != "int" and not self.on["partial_io"]:
                        continue  # a member the module only reads goes back quantised
                    if typ == "int":
                        inner.append(f'printf(" %d", {e}.{nm});')
                    elif mdims:
                        inner.append(f'{{ int e; for (e = 0; e < LEN; e++) printf(" %.9g", {e}.{nm}[e]); }}')
                    else:
                        inner.append(f'printf(" %.9g", {e}.{nm});')
            if loop:
                out.append("for (i = 0; i < LEN; i++) {")
                out += ["    " + l for l in inner]
                out.append("}")
            else:
                out += inner
            out.append('printf("\\n");')
            return out
        if not dims:
            return [f'printf("{name} %.9g\\n", {what});']
        vs = ["i", "j", "k"][: len(dims)]
        out = [f'printf("{name}");']
        for k, (v, d) in enumerate(zip(vs, dims)):
            out.append("    " * k + f"for ({v} = 0; {v} < {d}; {v}++)")
        out.append("    " * len(dims) + f'printf(" %.9g", {name}{"".join(f"[{v}]" for v in vs)});')
        out.append('printf("\\n");')
        return out

    # ---- the whole design -------------------------------------------------------------------
    def build(self):
        r = self.r
        self.narrow = False
        self.make_runs()
        self.make_globals()
        if self.on["helper"] or self.on["outparam"]:
            for _ in range(r.randint(1, 2)):
                self.make_helper()
        nmod = r.randint(1, 2)
        for k in range(nmod):
            self.make_module(k, None)
        self.overlay_structs()
        self.drop_unused_helpers()
        self.make_main()
        return self.write()

    def drop_unused_helpers(self):
        """Only the helpers the modules reach are written (and converted)."""
        reach = set()
        todo = [fn for fn, _ in self.modules]
        while todo:
            f = todo.pop()
            text = "\n".join(f.decls + f.body)
            for h in self.helpers:
                if h["name"] not in reach and re.search(rf"\b{h['name']}\(", text):
                    reach.add(h["name"])
                    todo.append(h["fn"])
        self.helpers = [h for h in self.helpers if h["name"] in reach]
        mods = [fn for fn, _ in self.modules]
        self.funcs = [f for f in self.funcs if f in mods or f.name in reach]
        self.converted = [f.name for f in self.funcs]

    def make_runs(self):
        r = self.r
        runs = []
        for style in ("ansic", "dsp", "algoc"):
            opts = []
            rate = 0.005
            if self.on["options"] and r.random() < 0.6:
                o = r.choice(["-max 24", "-max 16", "-rnd r", "-ovf s", "-erate 0.1", "-erate 1", "-rnd r -ovf s"])
                opts.append(o)
                if o == "-max 16":
                    opts.append("-erate 1")
                    self.narrow = True
            if self.on["amdl"] and r.random() < 0.5:
                opts.append("-amdl")
            text = " ".join(opts)
            if "-erate 0.1" in text:
                rate = 0.001
            elif "-erate 1" in text:
                rate = 0.01
            runs.append({"style": style, "options": text, "rate": rate})
        self.runs = runs

    def func_text(self, fn, static):
        params = fn.params
        if not params:
            head = f"{'static ' if static else ''}{fn.ret} {fn.name}(void)"
            plines = [head]
        elif any(isinstance(p, tuple) and p[1] for p in params):
            plines = [f"{'static ' if static else ''}{fn.ret} {fn.name}("]
            for k, p in enumerate(params):
                decl, d = p if isinstance(p, tuple) else (p, None)
                sep = "," if k < len(params) - 1 else ")"
                plines.append(f"    {decl}{sep}" + (f" //brivan {d}" if d else ""))
        else:
            ps = [p[0] if isinstance(p, tuple) else p for p in params]
            plines = [f"{'static ' if static else ''}{fn.ret} {fn.name}({', '.join(ps)})"]
        decls = []
        fn.decls = self.used_decls(fn)
        iv = sorted(self.scan_loopvars(fn))
        if iv:
            decls.append(f"int {', '.join(iv)};")
        decls += fn.decls
        return plines + ["{"] + ["    " + d for d in decls] + fn.body + ["}"]

    def used_decls(self, fn):
        """The declarations something reads or writes; one unused local is kept when the shape asks for it."""
        kept, dropped = [], []
        for k, d in enumerate(fn.decls):
            m = re.match(r"(?:static |const |volatile )*(?:float|double|int)\s*\*?\s*(\w+)", d)
            others = fn.body + fn.decls[:k] + fn.decls[k + 1:]
            if m and not any(re.search(rf"\b{m.group(1)}\b", l.split("//")[0]) for l in others):
                dropped.append(d)
            else:
                kept.append(d)
        if dropped and self.on["unused_local"]:
            kept.append(dropped[0])
        return kept

    @staticmethod
    def scan_loopvars(fn):
        used = set()
        for l in fn.body:
            for v in ("i", "j", "k", "u"):
                if re.search(rf"\b{v}\b", l.split("//")[0].replace('"', " ")):
                    used.add(v)
        return used

    def proto(self, fn, static):
        ps = [p[0] if isinstance(p, tuple) else p for p in fn.params]
        return f"{'static ' if static else ''}{fn.ret} {fn.name}({', '.join(ps) if ps else 'void'});"

    def write(self):
        T = self.T
        macros = [f"#define LEN {self.L}", f"#define ROWS {self.sizes['ROWS']}", f"#define COLS {self.sizes['COLS']}",
                  f"#define DEPTH {self.sizes['DEPTH']}", f"#define ROUNDS {self.rounds}"]
        structs = []
        for tag, members in self.structs:
            structs.append(f"struct {tag} {{")
            for nm, typ, dims, b, role in members:
                structs.append(f"    {typ} {nm}{''.join(f'[{d}]' for d in dims)};")
            structs.append("};")
        head = [f"/* Generated design, seed {self.seed}: the modules and what they call are converted. */"]
        evaluate = [
            "/* 0 while every value is a number. */",
            f"int evaluate(const {T} *v, int n)",
            "{",
            "    int i, bad = 0;",
            "    for (i = 0; i < n; i++)",
            "        bad += v[i] != v[i];",
            "    return bad;",
            "}",
        ]
        helper_text = []
        for fn in self.funcs:
            static = fn in [h["fn"] for h in self.helpers]
            helper_text += self.func_text(fn, static) + [""]
        files = {}
        if self.multi:
            h = ["#ifndef DESIGN_H", "#define DESIGN_H", "", "#include <math.h>", ""] + macros + [""] + structs + \
                [""] + self.externs + [""] + [self.proto(fn, False) for fn, _ in self.modules] + ["", "#endif"]
            files["design.h"] = "\n".join(h) + "\n"
            m = head + ["#include <stdio.h>", '#include "design.h"', ""] + self.globals_main + [""] + evaluate + \
                [""] + self.main_lines
            files["main.c"] = "\n".join(m) + "\n"
            p = ["/* The converted half of the generated design. */", '#include "design.h"', ""] + self.globals_proc + \
                [""] + helper_text
            files["proc.c"] = "\n".join(p) + "\n"
        else:
            m = head + ["#include <stdio.h>", "#include <math.h>", ""] + macros + [""] + structs + [""] + \
                self.globals_main + self.globals_proc + [""] + helper_text + evaluate + [""] + self.main_lines
            files["main.c"] = "\n".join(m) + "\n"
        keeps = [fn.name for fn in self.funcs if fn.keeps_float]
        meta = {
            "seed": self.seed,
            "avoid": sorted(self.avoid),
            "shapes": sorted(k for k, v in self.on.items() if v),
            "converted": [c for c in self.converted if c not in keeps],
            "keeps_float": keeps,
            "ports": self.ports,
            "runs": self.runs,
        }
        return files, meta


def generate(seed, outdir, avoid=()):
    g = Gen(seed, avoid)
    files, meta = g.build()
    os.makedirs(outdir, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(outdir, name), "w") as f:
            f.write(text)
    with open(os.path.join(outdir, "design.json"), "w") as f:
        json.dump(meta, f, indent=1)
    return meta


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("seed", type=int, nargs="?")
    ap.add_argument("outdir", nargs="?")
    ap.add_argument("--avoid", default="", help="shapes never to draw, comma-separated")
    ap.add_argument("--shapes", action="store_true", help="list the shapes and exit")
    a = ap.parse_args()
    if a.shapes:
        for k, v in SHAPES.items():
            print(f"{k:16} {v}")
        return 0
    if a.seed is None or a.outdir is None:
        ap.error("SEED and OUTDIR are needed")
    avoid = [s for s in a.avoid.split(",") if s]
    bad = [s for s in avoid if s not in SHAPES]
    if bad:
        ap.error("unknown shapes: " + ", ".join(bad))
    generate(a.seed, a.outdir, avoid)
    return 0


if __name__ == "__main__":
    sys.exit(main())
