"""Atomic read-modify-writes per request, from a callgrind file of instructions.sh.

    python3 bench/web_service/locked_instructions.py FILE REQUESTS [FUNCTIONS]

FILE is one that instructions.sh kept in BENCH_PROFILE_DIR, REQUESTS the count it
measured (4000 unless given). Each executed instruction with a lock prefix, or an xchg
with memory (locked without one), is found in its object's disassembly (objdump); the
total per request is printed for each object, then the FUNCTIONS (25) that run the
most. Each such instruction waits for the processor's stores to drain, where most
instructions overlap. Objects without a symbol table to place them are skipped, and
named on stderr.
"""
import collections
import re
import subprocess
import sys


def objects_and_counts(path):
    """Executed instructions: {object: {address: count}}, {(object, address): function},
    and each function's lowest address, {object: {function: address}}."""
    names = {"ob": {}, "fn": {}}
    counts = collections.defaultdict(collections.Counter)
    function_of = {}
    lowest = collections.defaultdict(dict)
    obj = function = None
    after_call = False
    last = 0

    def named(kind, text):
        match = re.match(r"\((\d+)\)(?:\s+(.*))?", text)
        if match.group(2):
            names[kind][match.group(1)] = match.group(2)
        return names[kind][match.group(1)]

    for line in open(path):
        for prefix, kind in (("ob=", "ob"), ("cob=", "ob"), ("fn=", "fn"), ("cfn=", "fn")):
            if line.startswith(prefix):
                value = named(kind, line[len(prefix):].strip())
                if prefix == "ob=":
                    obj = value
                elif prefix == "fn=":
                    function = value
                break
        else:
            if line.startswith("calls="):
                after_call = True
                continue
            if not line or not (line[0].isdigit() or line[0] in "+-*"):
                continue
            parts = line.split()
            position = parts[0]
            if position.startswith("0x"):
                address = int(position, 16)
            elif position[0] == "+":
                address = last + int(position[1:])
            elif position[0] == "-":
                address = last - int(position[1:])
            elif position == "*":
                address = last
            else:
                address = int(position)
            last = address
            if after_call:  # the cost of a call, not of an instruction
                after_call = False
                continue
            if len(parts) < 3:
                continue
            counts[obj][address] += int(parts[2])
            function_of[(obj, address)] = function
            if address < lowest[obj].get(function, address + 1):
                lowest[obj][function] = address
    return counts, function_of, lowest


def symbols(obj):
    """{demangled name: address} of the object's functions."""
    for flags in (["--defined-only"], ["-D", "--defined-only"]):
        out = subprocess.run(["nm", "-C", *flags, obj], capture_output=True, text=True).stdout
        table = {}
        for line in out.splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3:
                try:  # without a version ("SSL_read_ex@@OPENSSL_3.0.0")
                    table.setdefault(parts[2].split("@")[0], int(parts[0], 16))
                except ValueError:
                    pass
        if table:
            return table
    return {}


def locked_addresses(obj):
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", obj],
                         capture_output=True, text=True).stdout
    found = set()
    for line in out.splitlines():
        match = re.match(r"\s*([0-9a-f]+):\s+(.*)", line)
        if match:
            instruction = match.group(2)
            if instruction.startswith("lock ") or (instruction.startswith("xchg") and "(" in instruction):
                found.add(int(match.group(1), 16))
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    requests = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    shown = int(sys.argv[3]) if len(sys.argv) > 3 else 25
    counts, function_of, lowest = objects_and_counts(path)
    if not any(isinstance(a, int) and a > 0xFFFF for c in counts.values() for a in c):
        sys.exit(f"{path} holds no instruction addresses: count with instructions.sh again")
    total = 0
    by_function = collections.Counter()
    for obj, executed in counts.items():
        if not obj or not obj.startswith("/"):
            continue
        table = symbols(obj)
        # Where the object was loaded: the offset most of its functions share.
        offsets = collections.Counter(address - table[name]
                                      for name, address in lowest[obj].items() if name in table)
        if not offsets:
            print(f"no symbols to place {obj}", file=sys.stderr)
            continue
        base = offsets.most_common(1)[0][0]
        locked = locked_addresses(obj)
        in_object = 0
        for address, count in executed.items():
            if address - base in locked:
                in_object += count
                by_function[(obj.rsplit("/", 1)[-1], function_of[(obj, address)])] += count
        if in_object:
            print(f"{in_object / requests:7.2f} a request  {obj}")
        total += in_object
    print(f"{total / requests:7.2f} a request in all")
    for (obj, function), count in by_function.most_common(shown):
        print(f"   {count / requests:6.2f}  {obj}: {function[:140]}")


main()
