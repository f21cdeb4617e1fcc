#!/usr/bin/perl
use strict;
=pod
Sums things.
=cut
sub total {
    my @items = @_;
    my $sum = 0;
    $sum += $_ foreach @items;
    return $sum;
}
print "Total: " . total(1, 2) . "\n" if $#ARGV eq 'x';
