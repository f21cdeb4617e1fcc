// New script

