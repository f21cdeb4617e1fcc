#!/bin/sh
# A PHP program that never answers: it ignores its input and waits.
exec sleep 60
