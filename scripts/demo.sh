#!/usr/bin/env bash
# A demonstration without hardware: a simulated GSM modem on a pseudo-terminal; a small number list with a
# message template is imported and mailed with delivery reports; then the modem receives a concatenated
# message; both journals are printed. Everything lives in a temporary folder that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/src/cli/smsvexlor-cli
simulator=build/tools/modem-sim/smsvexlor-modem-sim
work=$(mktemp -d)
sim_pid=""

stop_simulator() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}
trap 'stop_simulator; rm -rf "$work"' EXIT

# Data, instance slots and settings of its own, so that the demonstration touches nothing else.
export SMSVEXLOR_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config"
mkdir -p "$SMSVEXLOR_DATA_DIR"

start_simulator() {
    "$simulator" --link "$work/modem" --scenario "$1" >"$work/simulator.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        [ -e "$work/modem" ] && return 0
        sleep 0.05
    done
    echo "the modem simulator did not start" >&2
    exit 1
}

echo "== How a text goes out: a Cyrillic text of 71 characters becomes two UCS2 parts (length, PDU, shortened):"
"$cli" pdu submit --number 79161234567 --text "Ж$(printf 'a%.0s' {1..70})" | cut -c1-72
echo

echo "== The list: numbers with a name and an order number each, and the message template"
cat >"$work/clients.txt" <<'LIST'
79161234567;Анна;4711
79262345678;Борис;4712
79033456789;Вера;4713
LIST
"$cli" list import "$work/clients.txt" --name "Клиенты" --text "Здравствуйте, [№1]! Ваш заказ [№2] готов к выдаче."
"$cli" list show "Клиенты"
echo

echo "== Mailing it through the simulated modem, with delivery reports (the modem reports after 0.3 s)"
echo '{"report_delay_ms": 300}' >"$work/mailing.json"
start_simulator "$work/mailing.json"
"$cli" mail --name "Клиенты" --port "$work/modem" --yes --report --wait 1 --pause 1
stop_simulator
echo

echo "== Receiving: the modem gets a message in two parts while the reception runs"
cat >"$work/reception.json" <<'SCENARIO'
{"incoming": [
  {"pdu": "07919761989901F0440B919730214365F7000862214101030021580500032A02010421043F0430044104380431043E00200437043000200440043004410441044B043B043A04430021002004170430043A04300437002000340037003100310020043F043E043B044304470435043D002C0020",
   "after_command": "AT+CNMI", "delay_ms": 1500},
  {"pdu": "07919761989901F0440B919730214365F7000862214101030021460500032A0202043E043F043B0430044204300020043F04400438043404350442002004370430043204420440043000200434043E0020043F043E043B04430434043D044F002E",
   "after_command": "AT+CNMI", "delay_ms": 2500}
]}
SCENARIO
start_simulator "$work/reception.json"
"$cli" receive --port "$work/modem" --yes --seconds 8
stop_simulator
echo

echo "== The send journal"
"$cli" journal sent
echo
echo "== The received-message journal"
"$cli" journal received --full
