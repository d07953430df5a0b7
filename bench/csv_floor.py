#!/usr/bin/env python3
"""The floor for the year-end export: Python's csv module writing the same rows, each file flushed to disk
and renamed into place, as the export does.

    bench_books --package-to=DIR && bench/csv_floor.py DIR [repetitions]

Prints the median of the repetitions in milliseconds."""
import csv
import os
import statistics
import sys
import tempfile
import time

folder = sys.argv[1]
repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 10
tables = {}
for name in ("ledger.csv", "invoices.csv", "expenses.csv"):
    with open(os.path.join(folder, name), newline="", encoding="utf-8") as f:
        tables[name] = list(csv.reader(f))
with open(os.path.join(folder, "summary.txt"), encoding="utf-8") as f:
    summary = f.read()


def write_atomically(path, fill):
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path))
    with os.fdopen(handle, "w", newline="", encoding="utf-8") as f:
        fill(f)
        f.flush()
        os.fdatasync(f.fileno())
    os.rename(temporary, path)


out = tempfile.mkdtemp()
times = []
for _ in range(repetitions):
    start = time.perf_counter()
    for name, rows in tables.items():
        write_atomically(os.path.join(out, name),
                         lambda f: csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator="\n").writerows(rows))
    write_atomically(os.path.join(out, "summary.txt"), lambda f: f.write(summary))
    folder_handle = os.open(out, os.O_RDONLY)
    os.fsync(folder_handle)
    os.close(folder_handle)
    times.append((time.perf_counter() - start) * 1000)
print(f"csv module floor: median {statistics.median(times):.1f} ms over {repetitions}")
