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
echo "== An incoming SMS-DELIVER in GSM 7-bit from an international number, as the reception reads it:"
"$cli" pdu deliver 07919761989901F0040B919761214365F700006221410190412115C8329BFD0699E5EF36888E2E83DA6F72B91D02
echo
echo "== An incoming UCS2 message from an alphanumeric sender:"
"$cli" pdu deliver 07919761989901F0040BD0D6329EFD96030008622141012100212A041F04400438043204350442002100200412043004480020043A043E0434003A00200034003700310031
echo
echo "== The second part of a concatenated message (reference 66, part 2 of 2):"
"$cli" pdu deliver 07919761989901F0440B919761214365F700006221410131030A24050003420202E6E5F1DB4D06C1C3723AE86D068541ECB7FB0C6A97E7F3F0B90C
echo
echo "== A delivery report as the mailing matches it (message reference 42, delivered):"
"$cli" pdu status 00062A0B919761214365F7622141015130216221410151902100
