#!/usr/bin/env ruby

