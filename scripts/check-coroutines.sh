#!/usr/bin/env bash
# The g++ 12 coroutine rule, checked over the sources: the operand of every co_await is a named
# value (`co_await task`, `co_await *op`) or a call without arguments (`co_await NextFrame()`).
# Anything built inside the awaited expression (a lambda, a braced aggregate, an argument such
# as a std::string made for a by-value parameter) may be destroyed twice by that compiler, so
# it must be named in a local first:
#     auto wait = WaitUntil([owner] { return owner->IsDone(); });
#     co_await wait;
# Usage: scripts/check-coroutines.sh [folder or file ...]  (default: the source folders)
# Prints each offending co_await with its file and line; exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$#" -eq 0 ]; then set -- framework platform launcher apps; fi
status=0
find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 perl -e '
use strict;
use warnings;
my $bad = 0;
for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!";
    local $/;
    my $src = <$fh>;
    close $fh;
    # Blank out comments and literals, keeping newlines so that line numbers stay right.
    $src =~ s{(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)}{
        my $m = $1; (my $k = $m) =~ s/[^\n]/ /g;
        $m =~ /^"/ ? "\"" . substr($k, 2) . "\"" : $k }gse;
    while ($src =~ /(?<![\w])co_await\b/g) {
        my $at = pos($src);
        my $before = substr($src, 0, $at - 8);
        next if $before =~ /operator\s*$/;    # the declaration of an awaitable
        my $rest = substr($src, $at);
        my $line = 1 + (substr($src, 0, $at) =~ tr/\n//);
        my $ok = 0;
        if ($rest =~ /^\s*\*?\s*(?:[A-Za-z_]\w*\s*(?:::|\.|->)\s*)*[A-Za-z_]\w*\s*/g) {
            my $end = pos($rest);
            my $tail = substr($rest, $end);
            $tail =~ s/^\(\s*\)\s*//;           # a call without arguments
            $ok = $tail =~ /^[;),]/;
        }
        next if $ok;
        my ($text) = $rest =~ /^([^;]*)/;
        $text =~ s/\s+/ /g;
        print "$file:$line: co_await$text\n";
        $bad = 1;
    }
}
if ($bad) {
    print "co_await must take a named value or a call without arguments: name the awaited value in a local first\n";
    exit 1;
}
' || status=1
exit "$status"
