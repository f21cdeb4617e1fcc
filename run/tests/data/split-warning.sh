#!/bin/sh
# A PHP program that writes one warning about its last argument in two writes, with a pause
# between them, so that the line reaches the editor in two pieces.
for file; do :; done
printf 'PHP Warning:  split in two ' >&2
sleep 0.3
printf 'in %s on line 3\n' "$file" >&2
