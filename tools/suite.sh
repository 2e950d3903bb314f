# Sourced by ./test: runs a build tree's CTest suite and lists afterwards
# every check that did not run, with its reason. A skip is either a whole test
# that CTest did not run (SKIP_RETURN_CODE, a missing program, disabled) or a
# line a test printed that begins with "SKIP" and a colon: QtTest writes
# "SKIP   : TestClass::case(row) reason" for a QSKIP, the shell tests "SKIP: reason".

# Runs ctest on the build tree DIR, writing a JUnit file that keeps every
# test's whole output (CTest cuts a passed test's output at 1 kB by default).
# ./test names its test preset among the arguments; ctest reads it from the
# current folder. Returns ctest's status.
run_suite() { # DIR [CTEST_ARGS...]
    local dir=$1
    shift
    (ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" \
        --output-junit "$dir/Testing/Temporary/junit.xml" \
        --test-output-size-passed 16777216 --test-output-size-failed 16777216 "$@")
}

# One line per skipped check in DIR's last run: "TEST: [CASE(ROW): ]REASON".
skipped_checks() { # DIR
    local junit=$1/Testing/Temporary/junit.xml
    [ -f "$junit" ] || { echo "(no record of the run: $junit is missing)"; return; }
    awk '
    function attr(line, key,    at) {
        if (!match(line, " " key "=\"[^\"]*\"")) return ""
        at = substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
        return unescape(at)
    }
    function unescape(s) {
        gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s)
        gsub(/&amp;/, "\\&", s)
        return s
    }
    # Where "case(row)" ends when the text begins with one and a space
    # follows; 0 otherwise. A row name may hold parentheses of its own.
    function case_end(text,    i, c, depth) {
        if (!match(text, /^[A-Za-z_][A-Za-z0-9_]*\(/)) return 0
        depth = 0
        for (i = RLENGTH; i <= length(text); i++) {
            c = substr(text, i, 1)
            if (c == "(") depth++
            else if (c == ")" && --depth == 0) return substr(text, i + 1, 1) == " " ? i : 0
        }
        return 0
    }
    function line_of(text,    reason, end) {
        if (!match(text, /^SKIP *: /)) return
        reason = unescape(substr(text, RLENGTH + 1))
        # QtTest names the class and the case: keep the case, set off from the reason.
        while (match(reason, /^[A-Za-z_][A-Za-z0-9_]*::/)) reason = substr(reason, RLENGTH + 1)
        if ((end = case_end(reason)) > 0)
            reason = substr(reason, 1, end) ": " substr(reason, end + 2)
        print name ": " reason
        listed++
    }
    /^[ \t]*<testcase / { name = attr($0, "name"); status = attr($0, "status"); why = status; listed = 0; next }
    /^[ \t]*<skipped message=/ { why = attr($0, "message"); next }
    /^[ \t]*<system-out>/ { out = 1; sub(/^[ \t]*<system-out>/, "") }
    out {
        if (sub(/<\/system-out>$/, "")) out = 0
        if (index($0, "[This part of the test output was removed") == 1) {
            print name ": part of its output was cut, so a skip in it may be missing here"
        }
        line_of($0)
        next
    }
    /^[ \t]*<\/testcase>/ {
        if ((status == "notrun" || status == "disabled") && !listed) print name ": did not run (" why ")"
    }
    ' "$junit"
}

# One line per test in a CTest output LOG whose run failed before it was run
# again (--repeat until-pass), with how: "NAME: first run Timeout". A test
# that failed every time is in CTest's own list of failures as well; one
# skipped or not run is not run again, and is listed among the skips.
first_runs_failed() { # LOG
    [ -f "$1" ] || return 0
    sed -n 's/^[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) \.*\*\*\*\([A-Za-z]*\).*/\1: first run \2/p' "$1" |
        grep -v -e ': first run Skipped$' -e ': first run Not$' || true
}
