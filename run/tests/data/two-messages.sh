#!/bin/sh
# A PHP program that writes a warning and a notice about its last argument in one write.
for file; do :; done
printf 'PHP Warning:  first in %s on line 2\nPHP Notice:  second in %s on line 3\n' "$file" "$file" >&2
