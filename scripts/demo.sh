#!/usr/bin/env bash
# A short demonstration without hardware: the PDUs a mailing sends and what the program reads from
# incoming messages and delivery reports.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/src/cli/smsvexlor-cli

echo "== A Latin text goes out as one GSM 7-bit SMS-SUBMIT (length for AT+CMGS, PDU):"
"$cli" pdu submit --number 79161234567 --text "Hello from SMS Vexlor" --report
echo
echo "== A long Cyrillic text goes out as a concatenated UCS2 message:"
"$cli" pdu submit --number 79161234567 --text "$(printf 'Здравствуйте! %.0s' {1..6})"
echo
echo "== An incoming SMS-DELIVER as the reception reads it:"
"$cli" pdu deliver 07919761989901F0040B919761123456F70000622141019041800AC8329BFD065DDF723619
echo
echo "== A delivery report as the mailing matches it:"
"$cli" pdu status 0006D60B911326880736F4111011719551401110117195714000
