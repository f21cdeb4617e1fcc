#!/usr/bin/env tclsh

