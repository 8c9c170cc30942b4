#!/usr/bin/python3
"""Checks the windows of the running desktop program through the accessibility interface (AT-SPI).

Started by scripts/check-accessibility.sh inside a private session bus and a virtual X server; it starts
`smsvexlor --simulated-modem` itself over the data directory of the environment, reads every caption,
menu item, toolbar hint, enabled state and status text it can reach, drives the program through a short
session (new list, typed numbers, save, modem test, a mailing against the simulator, reception of one
message, both journals and their filter dialogs, the about window) and prints one PASS or FAIL line per
check and a summary. The exit status is 1 when any check failed.

The session is a Russian one, and it goes through what a new user meets in the first hour: Qt's standard
buttons and file dialog in Russian, the three-way question of a mailing stopped halfway, the traffic log,
numbers typed row after row, a date typed into an empty filter field, and the modem window's port.
"""

import argparse
import datetime
import glob
import os
import re
import select
import shutil
import subprocess
import sys
import time
import traceback

import pyatspi
from gi.repository import Atspi, GLib

# Texts of the program, exactly as the windows show them.
MAIN_TITLE = re.compile(r"^Рассылка и прием СМС Vexlor \d+\.\d+\.\d+ \(#\d+\)$")
APP_TITLE = "Рассылка и прием СМС"
SEPARATOR = "---"
MENUS = [
    ("Система", ["Выбрать GSM-шлюз...", "Управление списками...", "Стоп-лист...", "База данных...", SEPARATOR,
                 "Запуск рассылки...", "Отправить одно СМС...", "Открыть журнал отправки СМС...", SEPARATOR,
                 "Выход"]),
    ("Прием СМС", ["Включить", "Выключить", "Открыть журнал принятых СМС...", "Параметры уведомления..."]),
    ("Список номеров", ["Новый", "Загрузить...", "Сохранить...", SEPARATOR, "Импорт...", "Экспорт...",
                        SEPARATOR, "Очистить", "Добавить строку", "Удалить строку", "Добавить столбец",
                        "Удалить столбец", SEPARATOR, "Проверить на ошибки", SEPARATOR,
                        "Номера вида 8XXXXXXXXXX считать российскими"]),
    ("Справка", ["Справка", "О программе..."]),
]
TOOLBAR_GROUPS = [
    ["Новый список", "Загрузить список из БД", "Сохранить список в БД"],
    ["Импортировать список номеров", "Экспортировать список номеров"],
    ["Очистить список номеров и текст СМС", "Добавить строку", "Удалить строку", "Добавить столбец",
     "Удалить столбец"],
    ["Проверить список номеров на ошибки"],
    ["Запустить рассылку СМС", "Открыть журнал отправки СМС"],
    ["Включить прием СМС", "Выключить прием СМС", "Открыть журнал принятых СМС"],
]
# Commands that need a list: off while the editor is blank, on while it is edited.
LIST_BUTTONS = ["Сохранить список в БД", "Экспортировать список номеров", "Удалить столбец", "Удалить строку",
                "Проверить список номеров на ошибки", "Запустить рассылку СМС"]
LIST_MENU_ITEMS = [("Система", "Запуск рассылки..."), ("Список номеров", "Сохранить..."),
                   ("Список номеров", "Экспорт..."), ("Список номеров", "Удалить строку"),
                   ("Список номеров", "Удалить столбец"), ("Список номеров", "Проверить на ошибки")]
JOURNAL_TOOLS = ["Фильтровать записи", "Обновить", "Удалить записи", "Сохранить в CSV-файл",
                 "Убрать фильтрование"]
SEND_COLUMNS = ["ИД номера", "Номер", "Время отправки", "Результат отправки", "Время доставки",
                "Результат доставки", "Текст СМС", "Имя списка", "Время старта рассылки", "IMEI"]
SEND_WIDTHS = [96, 112, 112, 112, 112, 200, 112, 128, 104]
RECEIVED_SHORT_WIDTHS = [100, 120, 464]
RECEIVED_FULL_WIDTHS = [100, 120, 120, 120, 100, 120]
RECEIVED_SHORT_COLUMNS = ["Номер", "Время получения", "Текст СМС"]
RECEIVED_FULL_COLUMNS = ["Номер", "Время получения", "Время получения СЦ", "Время старта приема", "Номер СЦ",
                         "IMEI"]
SEND_FILTER_CONTROLS = ["Номер", "Текст СМС", "Имя списка", "Время старта рассылки", "IMEI",
                        "Время отправки с...", "по...", "Время доставки с...", "Результат доставки",
                        "Доставлено", "Не доставлено", "Временная ошибка", "Отчет не получен",
                        "Результат отправки", "Успех", "Ошибка", "OK", "Отмена"]
RECEIVED_FILTER_CONTROLS = ["Номер", "Номер СЦ", "Текст СМС", "Время получения", "Время получения СЦ",
                            "с...", "по...", "Время старта приема", "IMEI", "OK", "Отмена"]
NUMBERS = ["+79161234567", "+79161234568"]
SMS_TEXT = "Проверка связи"
LIST_NAME = "Проверка"
INCOMING_SENDER = "+79031112233"
INCOMING_TEXT = "Входящее для проверки"

POPUP_TITLE = "Новая СМС"
SCREEN = (1280, 1024)  # the virtual screen of scripts/check-accessibility.sh
TIMEOUT = 15.0
CALL_TIMEOUT_MS = 5000
PRESS_TIMEOUT_MS = 700
STARTUP_TIMEOUT_MS = 30000


class Checker:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, expected, actual):
        ok = expected == actual
        self.report(what, ok, f"expected {expected!r}, got {actual!r}")
        return ok

    def check_widths(self, what, design, actual):
        """The journal columns are given for an 8-point type and widen with a larger one: every width is
        its design width times one common factor of at least 1 (give or take the rounding)."""
        ok = len(design) == len(actual) and len(design) > 0
        if ok:
            factor = actual[0] / design[0]
            ok = factor >= 1 and all(abs(a - round(d * factor)) <= 2 for d, a in zip(design, actual))
        self.report(what, ok, f"design {design!r}, got {actual!r}")
        return ok

    def check_true(self, what, ok, detail=""):
        self.report(what, bool(ok), detail)
        return bool(ok)

    def report(self, what, ok, detail):
        if ok:
            self.passed += 1
            print(f"PASS  {what}")
        else:
            self.failed += 1
            print(f"FAIL  {what}: {detail}")
        sys.stdout.flush()


C = Checker()


# ---- the accessible tree ----

def role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return "?"


def name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def children(acc):
    try:
        return [c for c in acc if c is not None]
    except Exception:
        return []


def walk(acc, depth=0, limit=40):
    yield acc
    if depth >= limit:
        return
    for child in children(acc):
        yield from walk(child, depth + 1, limit)


def find(root, pred):
    for a in walk(root):
        if pred(a):
            return a
    return None


def by_name(root, text, roles=None):
    return find(root, lambda a: name(a) == text and (roles is None or role(a) in roles))


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        return name(acc)


def wait_for(fn, timeout=TIMEOUT, step=0.1):
    end = time.monotonic() + timeout
    while True:
        try:
            value = fn()
        except Exception:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return value
        time.sleep(step)


def dump(acc, depth=0, out=None, limit=12):
    out = out if out is not None else []
    try:
        st = "en" if enabled(acc) else "dis"
        out.append("  " * depth + f"[{role(acc)}] {name(acc)!r} desc={acc.description!r} {st}")
    except Exception as error:
        out.append("  " * depth + f"(gone: {error})")
        return out
    if depth < limit:
        for child in children(acc):
            dump(child, depth + 1, out, limit)
    return out


def press(acc):
    """Runs the press (click, toggle) action of an element without waiting for what it opens.

    A command that opens a modal window answers the accessibility call only when that window closes, so
    the call is given a short time-out, and a missing answer is not an error.
    """
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = 0
    for preferred in ("press", "Press", "click", "Toggle", "toggle"):
        if preferred in names:
            index = names.index(preferred)
            break
    Atspi.set_timeout(PRESS_TIMEOUT_MS, STARTUP_TIMEOUT_MS)
    try:
        action.doAction(index)
    except Exception as error:
        if "Did not receive a reply" not in str(error):
            raise
    finally:
        Atspi.set_timeout(CALL_TIMEOUT_MS, STARTUP_TIMEOUT_MS)


# ---- the program ----

class Program:
    def __init__(self, binary):
        self.process = subprocess.Popen([binary, "--simulated-modem"], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.port = None
        self.control = None
        self.output = []
        line = self.read_line(20)
        match = re.search(r"Модем-имитатор: (\S+); входящее СМС: echo .* > (\S+)", line or "")
        if match:
            self.port, self.control = match.group(1), match.group(2)
        self.app = None

    def read_line(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            return None
        line = self.process.stdout.readline()
        self.output.append(line)
        return line

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                pass
        return None

    def window(self, title, roles=("frame", "dialog", "alert", "window", "file chooser")):
        """The top-level window of the program with this caption, shown."""
        def look():
            for top in children(self.app):
                if name(top) == title and role(top) in roles and showing(top):
                    return top
            return None
        return wait_for(look)

    def top_names(self):
        return [(role(t), name(t)) for t in children(self.app)]

    def message(self, caption, timeout=TIMEOUT):
        """A message box with this caption: its text and the box."""
        box = wait_for(lambda: self.window_now(caption, ("alert", "dialog")), timeout)
        if box is None:
            return None, None
        labels = [name(a) for a in walk(box) if role(a) == "label" and name(a)]
        return "\n".join(labels), box

    def window_now(self, title, roles):
        for top in children(self.app):
            if name(top) == title and role(top) in roles and showing(top):
                return top
        return None


def answer(box, button_text):
    button = by_name(box, button_text, ("push button",))
    if button is None:
        C.check_true(f"message box has the button {button_text!r}", False, "\n".join(dump(box)))
        return
    press(button)
    wait_for(lambda: not showing(box), 5)


def expect_message(program, what, caption, text_part, button="OK"):
    text, box = program.message(caption)
    if box is None:
        C.check_true(f"{what}: message box {caption!r}", False, f"top windows {program.top_names()}")
        return None
    C.check_true(f"{what}: message box {caption!r} says {text_part!r}", text_part in text, f"text {text!r}")
    answer(box, button)
    return text


# ---- main window ----

def menu_bar(frame):
    return find(frame, lambda a: role(a) == "menu bar")


def menu_items(frame, title):
    bar = menu_bar(frame)
    menu = by_name(bar, title, ("menu item", "menu"))
    if menu is None:
        return None
    popup = children(menu)
    items = children(popup[0]) if popup else []
    return items


def menu_item(frame, title, item):
    for entry in menu_items(frame, title) or []:
        if name(entry) == item:
            return entry
    return None


def toolbar_buttons(frame):
    bar = find(frame, lambda a: role(a) == "tool bar" and name(a) == "Панель инструментов")
    if bar is None:
        bar = find(frame, lambda a: role(a) == "tool bar")
    return bar


def tool_button(frame, hint):
    return by_name(toolbar_buttons(frame), hint, ("push button", "toggle button"))


def check_menus(frame, state_label):
    bar = menu_bar(frame)
    titles = [name(m) for m in children(bar)]
    C.check(f"{state_label}: main menu titles", [m[0] for m in MENUS], titles)
    for title, expected in MENUS:
        items = menu_items(frame, title) or []
        actual = [SEPARATOR if role(i) == "separator" else name(i) for i in items]
        C.check(f"{state_label}: menu {title!r} items in order", expected, actual)


def check_enabled_states(frame, state_label, editing, reception_on=False):
    for hint in LIST_BUTTONS:
        button = tool_button(frame, hint)
        C.check(f"{state_label}: toolbar {hint!r} enabled is {editing}", editing, button is not None and enabled(button))
    for menu, item in LIST_MENU_ITEMS:
        entry = menu_item(frame, menu, item)
        C.check(f"{state_label}: menu {menu}/{item!r} enabled is {editing}", editing, entry is not None and enabled(entry))
    always = ["Новый список", "Загрузить список из БД", "Импортировать список номеров",
              "Очистить список номеров и текст СМС", "Добавить строку", "Добавить столбец",
              "Открыть журнал отправки СМС", "Открыть журнал принятых СМС"]
    for hint in always:
        button = tool_button(frame, hint)
        C.check(f"{state_label}: toolbar {hint!r} enabled", True, button is not None and enabled(button))
    for hint, item, on in (("Включить прием СМС", "Включить", not reception_on),
                           ("Выключить прием СМС", "Выключить", reception_on)):
        button = tool_button(frame, hint)
        C.check(f"{state_label}: toolbar {hint!r} enabled is {on}", on, button is not None and enabled(button))
        entry = menu_item(frame, "Прием СМС", item)
        C.check(f"{state_label}: menu Прием СМС/{item!r} enabled is {on}", on, entry is not None and enabled(entry))


def check_toolbar(frame):
    bar = toolbar_buttons(frame)
    groups, current = [], []
    for child in children(bar):
        r = role(child)
        if r in ("push button", "toggle button") and name(child):
            current.append(child)
        elif r in ("separator", "filler") and current:
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    C.check("toolbar: groups of buttons by hint, left to right", TOOLBAR_GROUPS,
            [[name(b) for b in g] for g in groups])
    buttons = [b for g in groups for b in g]
    C.check("toolbar: 16 buttons", 16, len(buttons))
    C.check("toolbar: every button's hint (description) equals its name", [name(b) for b in buttons],
            [b.description for b in buttons])


def status_text(frame):
    bar = find(frame, lambda a: role(a) == "status bar")
    return [name(a) for a in children(bar) if name(a)] if bar else None


def size_of(acc):
    ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return ext.width, ext.height


def screen_box(acc):
    ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return ext.x, ext.y, ext.width, ext.height


def refuses_editing(acc):
    """Whether a read-only text box keeps its text when a screen reader sets it."""
    before = text_of(acc)
    try:
        acc.queryEditableText().setTextContents(before + " изменено")
    except Exception:
        pass
    time.sleep(0.3)
    return text_of(acc) == before


def centre(acc):
    x, y, w, h = screen_box(acc)
    return x + w // 2, y + h // 2


def centred_on(inner, outer, slack=1):
    (ix, iy), (ox, oy) = centre(inner), centre(outer)
    return abs(ix - ox) <= slack and abs(iy - oy) <= slack


def grid_table(frame):
    return find(frame, lambda a: role(a) == "table" and name(a) == "Список номеров:")


def column_titles(table_acc):
    table = table_acc.queryTable()
    titles = []
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        titles.append(name(header) if header is not None else table.getColumnDescription(column))
    return titles


def cell_text(table_acc, row, column):
    cell = table_acc.queryTable().getAccessibleAt(row, column)
    return name(cell) if cell is not None else None


def label_targets(label):
    if label is None:
        return []
    targets = []
    for relation in label.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def focus_main_window(program, frame):
    """Gives the main window the X input focus (there is no window manager); false when not found."""
    windows = xdo("search", "--sync", "--onlyvisible", "--pid", str(program.process.pid)).stdout.split()
    for wid in windows:
        if xdo("getwindowname", wid).stdout.strip() == name(frame):
            xdo("windowfocus", "--sync", wid)
            return True
    return False


def type_into_grid(program, frame, grid, texts):
    """Types the numbers into the grid's number column with the keyboard; returns whether X took it."""
    if not focus_main_window(program, frame):
        return False
    for row, text in enumerate(texts):
        cell = grid.queryTable().getAccessibleAt(row, 0)
        x, y, w, h = screen_box(cell)
        xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
        xdo("click", "1")
        time.sleep(0.2)
        xdo("key", "F2")
        xdo("type", "--delay", "30", text)
        # Enter in the last row goes on in a new empty one; Tab ends the list where it is.
        xdo("key", "Return" if row + 1 < len(texts) else "Tab")
        time.sleep(0.3)
    return True


# ---- the scenario ----

def main_window_checks(program):
    frame = wait_for(lambda: find(program.app, lambda a: role(a) == "frame" and MAIN_TITLE.match(name(a))), 30)
    if not C.check_true("main window: caption 'Рассылка и прием СМС Vexlor M.m.r (#rev)'", frame is not None,
                        f"top windows {program.top_names()}"):
        return None
    C.check("application title", APP_TITLE, name(program.app))
    C.check("main window: client size at first start", (656, 378), size_of(frame))
    C.check("main window: centred on the 1280x1024 screen", (640, 512), centre(frame))
    check_menus(frame, "blank start")
    check_toolbar(frame)
    check_enabled_states(frame, "blank start", editing=False)
    C.check("status bar: list name panel", ["Имя списка: [нет]"], status_text(frame))
    # A disabled command does nothing when a screen reader presses it.
    for what, command in (("toolbar 'Сохранить список в БД'", tool_button(frame, "Сохранить список в БД")),
                          ("toolbar 'Запустить рассылку СМС'", tool_button(frame, "Запустить рассылку СМС")),
                          ("menu 'Запуск рассылки...'", menu_item(frame, "Система", "Запуск рассылки..."))):
        try:
            actions = command.queryAction().nActions
        except NotImplementedError:
            actions = 0
        if actions:
            press(command)
            time.sleep(1)
            no_stray_windows(program, f"pressing the disabled {what}")
        else:
            C.check_true(f"blank start: the disabled {what} offers no action", True)
    grid = grid_table(frame)
    if C.check_true("grid under the caption 'Список номеров:'", grid is not None):
        C.check("blank start: grid of one row and the number column, no titles, no texts",
                (1, 1, [""], [""]), (grid.queryTable().nRows, grid.queryTable().nColumns, column_titles(grid),
                                     [cell_text(grid, 0, 0)]))
    memo = find(frame, lambda a: role(a) == "text" and name(a) == "Текст сообщения:")
    if C.check_true("message text box under the caption 'Текст сообщения:'", memo is not None):
        # The box and its caption share the right pane of the splitter, 240 pixels wide at first.
        pane = memo.parent
        C.check("right pane of the splitter 240 pixels wide at first", 240, size_of(pane)[0])
    status = find(frame, lambda a: role(a) == "label" and name(a).startswith("Имя списка:"))
    C.check_true("status bar panel at least 200 pixels wide", status is not None and size_of(status)[0] >= 200,
                 f"{status and size_of(status)}")
    return frame


def about_checks(program, frame):
    press(menu_item(frame, "Справка", "О программе..."))
    about = program.window("О программе")
    if not C.check_true("about window: caption 'О программе'", about is not None, f"{program.top_names()}"):
        return
    C.check("about window: client size", (380, 178), size_of(about))
    C.check_true("about window: centred on the main window", centred_on(about, frame),
                 f"{screen_box(about)} over {screen_box(frame)}")
    labels = [name(a) for a in walk(about) if role(a) == "label"]
    C.check_true("about window: product title", "Рассылка и прием СМС Vexlor" in labels, f"labels {labels}")
    C.check_true("about window: version line 'версия M.m.r.b'",
                 any(re.fullmatch(r"версия \d+\.\d+\.\d+\.\d+", t) for t in labels), f"labels {labels}")
    link = by_name(about, "Открыть сайт Vexlor")
    C.check_true("about window: site link with the hint 'Открыть сайт Vexlor'", link is not None,
                 "\n".join(dump(about)))
    close = by_name(about, "Закрыть", ("push button",))
    if C.check_true("about window: button 'Закрыть'", close is not None):
        press(close)
        C.check_true("about window: 'Закрыть' closes it", wait_for(lambda: not showing(about), 5))


def list_checks(program, frame):
    press(tool_button(frame, "Новый список"))
    time.sleep(0.5)
    check_enabled_states(frame, "after New", editing=False)
    C.check("after New: status bar", ["Имя списка: [нет]"], status_text(frame))
    press(tool_button(frame, "Добавить строку"))
    wait_for(lambda: enabled(tool_button(frame, "Сохранить список в БД")), 5)
    check_enabled_states(frame, "editing (after Add row)", editing=True)
    grid = grid_table(frame)
    C.check("grid: column header of the number column", ["Номер"], column_titles(grid))
    press(tool_button(frame, "Добавить столбец"))
    time.sleep(0.3)
    C.check("grid: column headers after Add column", ["Номер", "N1"], column_titles(grid))
    press(tool_button(frame, "Удалить столбец"))
    expect_message(program, "Delete column on the number column", "Ошибка", "Нельзя удалить столбец номеров!")
    press(tool_button(frame, "Добавить строку"))
    time.sleep(0.3)
    typed = type_into_grid(program, frame, grid, NUMBERS)
    typed = typed and wait_for(lambda: [cell_text(grid, r, 0) for r in range(2)] == NUMBERS, 5)
    box = grid.queryTable().getAccessibleAt(0, 0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    C.check("grid: number column 100 pixels wide after Add row, rows 18 pixels high", (100, 18),
            (box.width + 1, box.height + 1))
    C.check_true("grid: numbers typed with the keyboard are in the number column", typed,
                 f"cells {[cell_text(grid, r, 0) for r in range(2)]}")
    memo = find(frame, lambda a: role(a) == "text" and name(a) == "Текст сообщения:")
    memo.queryEditableText().setTextContents(SMS_TEXT)
    C.check("message text box takes the text", SMS_TEXT, wait_for(lambda: text_of(memo) == SMS_TEXT and SMS_TEXT, 5))
    return typed


def check_command(program, frame):
    press(tool_button(frame, "Проверить список номеров на ошибки"))
    expect_message(program, "Check of a good list", "Информация", "Ошибок не обнаружено.")


def save_list(program, frame):
    press(tool_button(frame, "Сохранить список в БД"))
    dialog = program.window("Сохранить список")
    if not C.check_true("save dialog: caption 'Сохранить список'", dialog is not None, f"{program.top_names()}"):
        return False
    edit = find(dialog, lambda a: role(a) == "text" and name(a) == "Имя")
    C.check_true("save dialog: name field 'Имя'", edit is not None, "\n".join(dump(dialog)))
    if edit is None:
        return False
    edit.queryEditableText().setTextContents(LIST_NAME)
    ok = by_name(dialog, "Сохранить", ("push button",))
    C.check_true("save dialog: button 'Сохранить'", ok is not None and enabled(ok))
    press(ok)
    wait_for(lambda: not showing(dialog), 5)
    # A new name may be confirmed with a question; the save goes on with Yes.
    text, box = program.message("Вопрос", timeout=2)
    if box is not None:
        answer(box, "Да" if by_name(box, "Да") else "&Да")
    return C.check("status bar after saving", [f"Имя списка: {LIST_NAME}"],
                   wait_for(lambda: status_text(frame) == [f"Имя списка: {LIST_NAME}"] and status_text(frame), 5))


def load_list(program, frame, list_name):
    press(tool_button(frame, "Загрузить список из БД"))
    dialog = program.window("Загрузить список")
    if not C.check_true("load dialog: caption 'Загрузить список'", dialog is not None, f"{program.top_names()}"):
        return False
    names = find(dialog, lambda a: name(a) == "Списки")
    item = by_name(names, list_name) if names else None
    if not C.check_true(f"load dialog: the stored list {list_name!r} is offered", item is not None,
                        "\n".join(dump(dialog))):
        press(by_name(dialog, "Отмена", ("push button",)))
        return False
    index = children(names).index(item) if item in children(names) else item.getIndexInParent()
    try:
        names.querySelection().selectChild(index)
    except NotImplementedError:
        # The list offers no selection interface: the item is clicked as a user would.
        focus_window(program, "Загрузить список")
        x, y = centre(item)
        xdo("mousemove", "--sync", str(x), str(y))
        xdo("click", "1")
        time.sleep(0.3)
    ok = by_name(dialog, "Загрузить", ("push button",))
    press(ok)
    wait_for(lambda: not showing(dialog), 5)
    return C.check("status bar after loading", [f"Имя списка: {list_name}"],
                   wait_for(lambda: status_text(frame) == [f"Имя списка: {list_name}"] and status_text(frame), 5))


def modem_checks(program, frame):
    press(menu_item(frame, "Система", "Выбрать GSM-шлюз..."))
    dialog = program.window("Выбрать GSM-шлюз")
    if not C.check_true("modem window: caption 'Выбрать GSM-шлюз'", dialog is not None, f"{program.top_names()}"):
        return
    for text in ("СОМ-порт:", "Еще модемы для рассылки:", "Добавить порт", "Лог АТ-команд:", "Тест соединения",
                 "Выбрать", "Отмена"):
        C.check_true(f"modem window: element {text!r}", by_name(dialog, text) is not None)
    # The further modems: a list labelled by its caption, its rows ticked with the space bar or a click.
    C.check("modem window: 'Еще модемы для рассылки:' labels the list of further ports", ["list"],
            [role(t) for t in label_targets(by_name(dialog, "Еще модемы для рассылки:", ("label",)))])
    # On Linux a combo box's accessible name is its text; the caption reaches it as its label.
    port = find(dialog, lambda a: role(a) == "combo box")
    C.check("modem window: 'СОМ-порт:' labels the port field", ["combo box"],
            [role(t) for t in label_targets(by_name(dialog, "СОМ-порт:", ("label",)))])
    for text in ("Тест соединения", "Добавить порт", "Выбрать", "Отмена"):
        button = by_name(dialog, text, ("push button",))
        C.check(f"modem window: button {text!r} enabled", True, button is not None and enabled(button))
    edit = find(port, lambda a: role(a) == "text") if port else None
    if program.port and edit is not None:
        edit.queryEditableText().setTextContents(program.port)
        press(by_name(dialog, "Тест соединения", ("push button",)))
        expect_message(program, "Connection test against the simulator", "Информация", "Тест прошел успешно.")
        log = by_name(dialog, "Лог АТ-команд:", ("text",))
        lines = text_of(log) if log else ""
        C.check_true("modem window: the log holds '#1 Получить IMEI:' and '#2 Проверить уровень сигнала:'",
                     "#1 Получить IMEI:" in lines and "#2 Проверить уровень сигнала:" in lines, repr(lines[:200]))
        C.check_true("modem window: the log is read-only", log is not None and refuses_editing(log))
    else:
        C.check_true("modem window: port field editable through the accessibility interface", False,
                     "\n".join(dump(dialog)))
    press(by_name(dialog, "Отмена", ("push button",)))
    C.check_true("modem window: 'Отмена' closes it", wait_for(lambda: not showing(dialog), 5))


def mailing_checks(program, frame, list_size):
    press(tool_button(frame, "Запустить рассылку СМС"))
    dialog = program.window("Рассылка СМС")
    if not C.check_true("mailing window: caption 'Рассылка СМС'", dialog is not None, f"{program.top_names()}"):
        return False
    for group in ("Настройки", "Ход работы", "Статистика"):
        C.check_true(f"mailing window: group {group!r}", by_name(dialog, group) is not None)
    # One modem: no rows of modems, the window it always was.
    C.check_true("mailing window: no group 'Модемы' with one modem", by_name(dialog, "Модемы") is None)
    pause = by_name(dialog, "Пауза между СМС (сек.)", ("spin button",))
    wait = by_name(dialog, "После рассылки ждать отчеты о доставке (мин.)", ("spin button",))
    report = by_name(dialog, "Запросить отчет о доставке", ("check box",))
    if not C.check_true("mailing window: pause field, report box and wait field",
                        None not in (pause, wait, report), "\n".join(dump(dialog))):
        return False
    C.check("mailing window: pause shows the setting (1 s at first)", 1.0, pause.queryValue().currentValue)
    C.check("mailing window: pause range", (0.0, 60.0),
            (pause.queryValue().minimumValue, pause.queryValue().maximumValue))
    C.check("mailing window: report wait shows the setting (5 min at first)", 5.0, wait.queryValue().currentValue)
    C.check("mailing window: report wait range", (1.0, 60.0),
            (wait.queryValue().minimumValue, wait.queryValue().maximumValue))
    C.check("mailing window: report request checked at first", True, checked(report))
    buttons = {t: by_name(dialog, t, ("push button",)) for t in ("Старт", "Стоп", "Закрыть", "Журнал")}
    for text, on in (("Старт", True), ("Стоп", False), ("Закрыть", True), ("Журнал", False)):
        C.check(f"mailing window: button {text!r} enabled is {on} when opened", on,
                buttons[text] is not None and enabled(buttons[text]))
    labels = [name(a) for a in walk(dialog) if role(a) == "label"]
    for text in ("Всего номеров:", "Обработано:", "Успешно отправлено:", "Получено отчетов о доставке:",
                 "Текущий номер:", "Текст СМС:"):
        C.check_true(f"mailing window: label {text!r}", text in labels, f"labels {labels}")
    C.check("mailing window: statistics when opened", 3, labels.count("0 (0%)"))
    # Without the report request the wait field, its label and the report statistics are off.
    press(report)
    wait_for(lambda: not checked(report), 5)
    C.check("mailing window: report wait field disabled without the report request", False, enabled(wait))
    for text in ("После рассылки ждать отчеты о доставке (мин.)", "Получено отчетов о доставке:"):
        label = by_name(dialog, text, ("label",))
        C.check(f"mailing window: label {text!r} disabled without the report request", False,
                label is not None and enabled(label))
    # A pause of 3 s after the first number leaves time to look at the running window.
    pause.queryValue().currentValue = 3.0
    C.check("mailing window: pause set to 3 through the value interface", 3.0,
            wait_for(lambda: pause.queryValue().currentValue == 3.0 and 3.0, 5))
    press(buttons["Старт"])
    started = wait_for(lambda: enabled(buttons["Стоп"]), 10)
    C.check_true("mailing window: running: 'Стоп' enabled", started)
    if started:
        C.check("mailing window: running: 'Старт', 'Закрыть' and 'Журнал' enabled", [False, False, False],
                [enabled(buttons[t]) for t in ("Старт", "Закрыть", "Журнал")])
        # The toolkit does not show a read-only spin box or check box as such over AT-SPI; that the
        # settings cannot be changed during the run is checked by trying.
        press(report)
        pause.queryValue().currentValue = 9.0
        time.sleep(0.5)
        C.check("mailing window: running: report box and pause keep their values when changed",
                (False, 3.0), (checked(report), pause.queryValue().currentValue))
    done = wait_for(lambda: enabled(buttons["Старт"]) and enabled(buttons["Закрыть"]), 120)
    C.check_true("mailing window: the run ends ('Старт' and 'Закрыть' enabled again)", done)
    C.check("mailing window: 'Стоп' disabled after the run", False, enabled(buttons["Стоп"]))
    labels = [name(a) for a in walk(dialog) if role(a) == "label"]
    C.check_true("mailing window: the stage says 'Рассылка завершена' after the run", "Рассылка завершена" in labels,
                 f"labels {labels}")
    full = f"{list_size} (100%)"
    C.check_true(f"mailing window: total {list_size}", str(list_size) in labels, f"labels {labels}")
    C.check(f"mailing window: processed and sent {full!r}", 2, labels.count(full))
    C.check_true("mailing window: current number label names the last number",
                 any(t.startswith("Текущий номер: ") and t != "Текущий номер:" for t in labels), f"labels {labels}")
    progress = find(dialog, lambda a: role(a) == "progress bar")
    if progress is not None:
        v = progress.queryValue()
        C.check("mailing window: progress bar at its maximum", v.maximumValue, v.currentValue)
    C.check("mailing window: 'Журнал' enabled after a run with an IMEI", True, enabled(buttons["Журнал"]))
    shown = find(dialog, lambda a: role(a) == "text" and name(a) == "Текст СМС:")
    # The typed list and the spare list carry the same text.
    C.check("mailing window: the text box shows the message sent", SMS_TEXT, shown and text_of(shown))
    C.check_true("mailing window: the text box is read-only", shown is not None and refuses_editing(shown))
    press(buttons["Журнал"])
    journal = program.window("Журнал отправки СМС")
    if C.check_true("mailing window: 'Журнал' opens the send journal", journal is not None):
        C.check("send journal from the mailing window: status", f"Всего записей: {list_size}",
                journal_status(journal))
        close_journal(program, journal)
    press(buttons["Закрыть"])
    C.check_true("mailing window: 'Закрыть' closes it", wait_for(lambda: not showing(dialog), 5))
    return True


def journal_status(journal):
    bar = find(journal, lambda a: role(a) == "status bar")
    texts = [name(a) for a in walk(bar) if name(a)] if bar else []
    return texts[-1] if texts else None


def close_journal(program, journal):
    # Esc closes a journal window.
    xdo("key", "Escape")
    if not wait_for(lambda: not showing(journal), 5):
        C.check_true("journal window closes with Esc", False)


def journal_grid(journal):
    return find(journal, lambda a: role(a) == "table")


def shown_columns(table_acc):
    """Title and width of every column shown. A hidden column's cells have an empty box; a cell's box
    leaves out the one-pixel grid line at its right. Without rows every column is given, width None."""
    table = table_acc.queryTable()
    columns = []
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        title = name(header) if header is not None else table.getColumnDescription(column)
        width = None
        if table.nRows > 0:
            box = table.getAccessibleAt(0, column).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if box.width <= 0:
                continue
            width = box.width + 1
        columns.append((title, width))
    return columns


def visible_titles(table_acc):
    return [title for title, _ in shown_columns(table_acc)]


def journal_tools(journal):
    bar = find(journal, lambda a: role(a) == "tool bar")
    return [(name(b), b.description, enabled(b)) for b in children(bar)
            if role(b) in ("push button", "toggle button") and showing(b)] if bar else []


def send_journal_checks(program, frame, records):
    press(tool_button(frame, "Открыть журнал отправки СМС"))
    journal = program.window("Журнал отправки СМС")
    if not C.check_true("send journal: caption 'Журнал отправки СМС'", journal is not None,
                        f"{program.top_names()}"):
        return
    # The send journal adds the mailing's summary and its resend of the failed numbers after the common tools.
    C.check("send journal: tool button hints", JOURNAL_TOOLS + ["Итоги рассылки", "Повторить неудачные"],
            [t[0] for t in journal_tools(journal)])
    C.check("send journal: status", f"Всего записей: {records}", journal_status(journal))
    grid = journal_grid(journal)
    C.check("send journal: rows", records, grid.queryTable().nRows)
    if records:
        # The titles of the hidden ID column is not checked; the shown ones are.
        shown = shown_columns(grid)
        C.check("send journal: column titles of the shown columns", SEND_COLUMNS, [t for t, _ in shown])
        C.check_widths("send journal: column widths in proportion to the design (the first one left to the toolkit)", SEND_WIDTHS,
                [w for _, w in shown][1:])
        C.check("send journal: send result of the first record", "Успех", cell_text(grid, 0, 4))
        C.check("send journal: list name of the first record", LIST_NAME, cell_text(grid, 0, 8))
    else:
        C.check("send journal: column titles", SEND_COLUMNS, visible_titles(grid)[1:])
    filter_dialog_checks(program, journal, SEND_FILTER_CONTROLS, "send journal")
    close_journal(program, journal)


def received_journal_checks(program, frame, expect_incoming):
    press(tool_button(frame, "Открыть журнал принятых СМС"))
    journal = program.window("Журнал принятых СМС")
    if not C.check_true("received journal: caption 'Журнал принятых СМС'", journal is not None,
                        f"{program.top_names()}"):
        return
    C.check("received journal: tool button hints", JOURNAL_TOOLS, [t[0] for t in journal_tools(journal)])
    grid = journal_grid(journal)
    rows = grid.queryTable().nRows
    C.check("received journal: status counts the rows", f"Всего записей: {rows}", journal_status(journal))
    C.check_true("received journal: label 'Вид:'", by_name(journal, "Вид:") is not None)
    short = by_name(journal, "сокращенный", ("radio button",))
    full = by_name(journal, "полный", ("radio button",))
    C.check_true("received journal: view radio buttons 'сокращенный' and 'полный'",
                 short is not None and full is not None, "\n".join(dump(journal)))
    if short is not None:
        C.check("received journal: short view selected", True, checked(short))
        C.check("received journal: short view columns", RECEIVED_SHORT_COLUMNS, visible_titles(grid))
        if rows:
            C.check_widths("received journal: short view column widths in proportion to the design", RECEIVED_SHORT_WIDTHS,
                    [w for _, w in shown_columns(grid)])
    if expect_incoming:
        texts = [cell_text(grid, r, 7) for r in range(rows)]
        C.check_true("received journal: the message sent to the simulator is listed", INCOMING_TEXT in texts,
                     f"texts {texts}")
        if INCOMING_TEXT in texts:
            row = texts.index(INCOMING_TEXT)
            C.check("received journal: its sender in the grouped form", "7-903-111-22-33", cell_text(grid, row, 1))
    if full is not None:
        press(full)
        wait_for(lambda: checked(full), 5)
        C.check("received journal: full view columns", RECEIVED_FULL_COLUMNS,
                wait_for(lambda: visible_titles(grid) == RECEIVED_FULL_COLUMNS and RECEIVED_FULL_COLUMNS, 5)
                or visible_titles(grid))
        if rows:
            C.check_widths("received journal: full view column widths in proportion to the design", RECEIVED_FULL_WIDTHS,
                    [w for _, w in shown_columns(grid)])
        memo = find(journal, lambda a: role(a) == "text" and name(a) == "Текст СМС:")
        C.check_true("received journal: full view shows the text box 'Текст СМС:'",
                     memo is not None and wait_for(lambda: showing(memo), 5))
        C.check_true("received journal: the text box is read-only", memo is not None and refuses_editing(memo))
        press(by_name(journal, "Обновить", ("push button",)))
        C.check_true("received journal: 'Обновить' returns to the short view", wait_for(lambda: checked(short), 5))
    filter_dialog_checks(program, journal, RECEIVED_FILTER_CONTROLS, "received journal")
    close_journal(program, journal)


def filter_dialog_checks(program, journal, controls, label):
    press(by_name(journal, "Фильтровать записи", ("push button",)))
    dialog = program.window("Фильтр")
    if not C.check_true(f"{label} filter: caption 'Фильтр'", dialog is not None, f"{program.top_names()}"):
        return
    names = {name(a) for a in walk(dialog)}
    missing = [c for c in controls if c not in names]
    C.check(f"{label} filter: controls by name", [], missing)
    cancel = by_name(dialog, "Отмена", ("push button",))
    press(cancel)
    C.check_true(f"{label} filter: 'Отмена' closes it", wait_for(lambda: not showing(dialog), 5))


def find_popup(program, text):
    for top in children(program.app):
        if name(top) == POPUP_TITLE and showing(top) and any(text in name(a) for a in walk(top)):
            return top
    return None


def reception_checks(program, frame):
    press(tool_button(frame, "Включить прием СМС"))
    on = wait_for(lambda: enabled(tool_button(frame, "Выключить прием СМС")), 30)
    if not C.check_true("reception: switched on against the simulator", on, f"{program.top_names()}"):
        return 0
    check_enabled_states(frame, "reception on", editing=True, reception_on=True)
    received = False
    if program.control:
        with open(program.control, "w", encoding="utf-8") as fifo:
            fifo.write(f"{INCOMING_SENDER} {INCOMING_TEXT}\n")
        # The arrival popup shows the message in the lower right corner and closes by itself.
        popup = wait_for(lambda: find_popup(program, INCOMING_TEXT), 20)
        shown_at = time.monotonic()
        received = C.check_true("reception: an arrival popup shows the message", popup is not None,
                                f"{program.top_names()}")
        if popup is not None:
            labels = [name(a) for a in walk(popup) if name(a)]
            C.check_true(f"arrival popup: caption {POPUP_TITLE!r}", POPUP_TITLE in labels, f"texts {labels}")
            C.check_true("arrival popup: 'Номер: 7-903-111-22-33'", "Номер: 7-903-111-22-33" in labels,
                         f"texts {labels}")
            C.check("arrival popup: 200 by 200 pixels", (200, 200), size_of(popup))

            def far_corner():
                x, y, w, h = screen_box(popup)
                return x + w, y + h

            # It slides in; where it ends is the corner of the whole virtual screen (no panels there).
            wait_for(lambda: far_corner() == SCREEN, 5)
            C.check("arrival popup: in the lower right corner of the screen", SCREEN, far_corner())
            gone = wait_for(lambda: not showing(popup), 20)
            C.check_true("arrival popup: closes by itself after about 10 s", gone and time.monotonic() - shown_at > 8,
                         f"after {time.monotonic() - shown_at:.1f} s")
    press(tool_button(frame, "Выключить прием СМС"))
    off = wait_for(lambda: enabled(tool_button(frame, "Включить прием СМС")), 30)
    C.check_true("reception: switched off", off)
    check_enabled_states(frame, "reception off", editing=True, reception_on=False)
    return received


def load_dialog_checks(program, frame):
    press(tool_button(frame, "Загрузить список из БД"))
    dialog = program.window("Загрузить список")
    if not C.check_true("load dialog: caption 'Загрузить список'", dialog is not None, f"{program.top_names()}"):
        return
    names = find(dialog, lambda a: name(a) == "Списки")
    offered = [name(i) for i in children(names)] if names else None
    C.check("load dialog: the stored lists are offered", sorted(["Запасной", LIST_NAME]), sorted(offered or []))
    edit = find(dialog, lambda a: role(a) == "text" and name(a) == "Имя")
    C.check("load dialog: the name field is hidden", False, edit is not None and showing(edit))
    ok = by_name(dialog, "Загрузить", ("push button",))
    C.check_true("load dialog: button 'Загрузить'", ok is not None)
    press(by_name(dialog, "Отмена", ("push button",)))
    C.check_true("load dialog: 'Отмена' closes it", wait_for(lambda: not showing(dialog), 5))
    C.check("status bar after a cancelled load", [f"Имя списка: {LIST_NAME}"], status_text(frame))


def list_management_checks(program, frame, sent):
    press(menu_item(frame, "Система", "Управление списками..."))
    dialog = program.window("Управление списками номеров")
    if not C.check_true("list management: caption 'Управление списками номеров'", dialog is not None,
                        f"{program.top_names()}"):
        return
    C.check_true("list management: centred on the main window", centred_on(dialog, frame),
                 f"{screen_box(dialog)} over {screen_box(frame)}")
    view = find(dialog, lambda a: name(a) == "Списки номеров")
    if not C.check_true("list management: list view", view is not None, "\n".join(dump(dialog))):
        return
    table = view.queryTable()
    C.check("list management: column titles", ["Имя", "Всего номеров", "Обработанных"],
            [name(table.getColumnHeader(c)) or table.getColumnDescription(c) for c in range(table.nColumns)])
    rows = [[name(table.getAccessibleAt(r, c)) for c in range(table.nColumns)] for r in range(table.nRows)]
    C.check("list management: rows (name, total, processed)",
            [["Запасной", "3", "0"], [LIST_NAME, str(len(NUMBERS)), str(sent)]], rows)
    if table.nRows:
        widths = [table.getAccessibleAt(0, c).queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width
                  for c in range(table.nColumns)]
        # The count columns are 90 pixels, or wider where the desktop's font needs more for the caption.
        C.check_true("list management: column widths 140, at least 90, at least 90",
                     widths[0] == 140 and min(widths[1:]) >= 90 and widths[1] == widths[2], f"widths {widths}")
    for hint in ("Переименовать", "Удалить"):
        button = by_name(dialog, hint, ("push button",))
        C.check_true(f"list management: button with the hint {hint!r}",
                     button is not None and button.description == hint, "\n".join(dump(dialog)))
    close = by_name(dialog, "Закрыть", ("push button",))
    if C.check_true("list management: button 'Закрыть'", close is not None):
        press(close)
        C.check_true("list management: 'Закрыть' closes it", wait_for(lambda: not showing(dialog), 5))
    C.check("list name kept after list management", [f"Имя списка: {LIST_NAME}"], status_text(frame))


def stop_list_checks(program, frame):
    press(menu_item(frame, "Система", "Стоп-лист..."))
    dialog = program.window("Стоп-лист")
    if not C.check_true("stop list: caption 'Стоп-лист'", dialog is not None, f"{program.top_names()}"):
        return
    view = find(dialog, lambda a: name(a) == "Номера стоп-листа")
    if C.check_true("stop list: list view", view is not None, "\n".join(dump(dialog))):
        table = view.queryTable()
        C.check("stop list: column titles", ["Номер", "Добавлен", "Как добавлен", "Ключ ответа", "Примечание"],
                [name(table.getColumnHeader(c)) or table.getColumnDescription(c) for c in range(table.nColumns)])
    for text in ("Поиск", "Номер", "Примечание"):
        C.check_true(f"stop list: field {text!r}", by_name(dialog, text, ("text",)) is not None,
                     "\n".join(dump(dialog)))
    for text in ("Добавить", "Удалить", "Импорт из файла", "Экспорт в файл"):
        C.check_true(f"stop list: button {text!r}", by_name(dialog, text, ("push button",)) is not None,
                     "\n".join(dump(dialog)))
    close = by_name(dialog, "Закрыть", ("push button",))
    if C.check_true("stop list: button 'Закрыть'", close is not None):
        press(close)
        C.check_true("stop list: 'Закрыть' closes it", wait_for(lambda: not showing(dialog), 5))


def notify_settings_checks(program, frame):
    press(menu_item(frame, "Прием СМС", "Параметры уведомления..."))
    dialog = program.window("Параметры уведомления")
    if not C.check_true("notification settings: caption 'Параметры уведомления'", dialog is not None,
                        f"{program.top_names()}"):
        return
    boxes = {}
    for text in ("Мерцание на панели задач", "Звуковое уведомление", "Всплывающее окно"):
        boxes[text] = by_name(dialog, text, ("check box",))
        C.check(f"notification settings: {text!r} checked at first", True,
                boxes[text] is not None and checked(boxes[text]))
    wait = by_name(dialog, "Закрывать окно сообщения спустя (сек.):", ("spin button",))
    if C.check_true("notification settings: spin box 'Закрывать окно сообщения спустя (сек.):'", wait is not None,
                    "\n".join(dump(dialog))):
        v = wait.queryValue()
        C.check("notification settings: popup time 10 s, range 1..600", (10.0, 1.0, 600.0),
                (v.currentValue, v.minimumValue, v.maximumValue))
    combos = [a for a in walk(dialog) if role(a) == "combo box"]
    items = [[name(i) for i in walk(c) if role(i) == "list item"] for c in combos]
    for expected in (["Левый верхний угол", "Правый верхний угол", "Левый нижний угол", "Правый нижний угол"],
                     ["Без анимации", "Вертикально", "Горизонтально"]):
        C.check_true(f"notification settings: a list of {expected}", expected in items, f"lists {items}")
    C.check("notification settings: chosen corner and appearance", ["Правый нижний угол", "Вертикально"],
            [name(c) for c in combos])
    for text in ("Ширина:", "Высота:", "Смещение по Х:", "Выполнять при получении СМС:"):
        C.check_true(f"notification settings: field {text!r}", by_name(dialog, text, ("text",)) is not None)
    popup = boxes["Всплывающее окно"]
    if popup is not None and wait is not None:
        press(popup)
        C.check("notification settings: popup controls greyed without the popup", False,
                wait_for(lambda: not enabled(wait) and "off", 5) != "off")
        press(popup)
        C.check("notification settings: popup controls back with the popup", True,
                bool(wait_for(lambda: enabled(wait), 5)))
    cancel = by_name(dialog, "Отмена", ("push button",))
    press(cancel)
    C.check_true("notification settings: 'Отмена' closes it", wait_for(lambda: not showing(dialog), 5))


def one_off_send_checks(program, frame):
    """The one-off send: a number and a text a screen reader names, the send and cancel buttons."""
    press(menu_item(frame, "Система", "Отправить одно СМС..."))
    dialog = program.window("Отправить одно СМС")
    if not C.check_true("one-off send: caption 'Отправить одно СМС'", dialog is not None, f"{program.top_names()}"):
        return
    C.check_true("one-off send: field 'Номер телефона'", by_name(dialog, "Номер телефона", ("text",)) is not None,
                 "\n".join(dump(dialog)))
    C.check_true("one-off send: field 'Текст СМС'", by_name(dialog, "Текст СМС", ("text",)) is not None)
    C.check_true("one-off send: button 'Отправить'", by_name(dialog, "Отправить", ("push button",)) is not None)
    cancel = by_name(dialog, "Отмена", ("push button",))
    if C.check_true("one-off send: button 'Отмена'", cancel is not None):
        press(cancel)
        C.check_true("one-off send: 'Отмена' closes it", wait_for(lambda: not showing(dialog), 5))


def delete_question_checks(program, frame, tool, title, question):
    """Delete asks about exactly the records shown, with No preselected; No deletes nothing."""
    press(tool_button(frame, tool))
    journal = program.window(title)
    if journal is None:
        C.check_true(f"{title}: opens", False)
        return
    records = journal_grid(journal).queryTable().nRows
    press(by_name(journal, "Удалить записи", ("push button",)))
    text, box = program.message("Вопрос")
    if C.check_true(f"{title}: delete asks under the caption 'Вопрос'", box is not None, f"{program.top_names()}"):
        expected = f"{question} {records}.\nВы уверены, что хотите удалить?"
        C.check(f"{title}: delete question", expected, text)
        buttons = [b for b in walk(box) if role(b) == "push button"]
        C.check(f"{title}: delete question buttons", ["Да", "Нет"], sorted(name(b).replace("&", "") for b in buttons))
        default = [name(b).replace("&", "") for b in buttons if b.getState().contains(pyatspi.STATE_IS_DEFAULT)]
        C.check(f"{title}: 'Нет' is the default answer", ["Нет"], default)
        no = [b for b in buttons if name(b).replace("&", "") == "Нет"]
        if no:
            answer(box, name(no[0]))
    C.check(f"{title}: nothing deleted after 'No'", f"Всего записей: {records}",
            wait_for(lambda: journal_status(journal) == f"Всего записей: {records}" and journal_status(journal), 5))
    close_journal(program, journal)


def help_checks(program, frame):
    press(menu_item(frame, "Справка", "Справка"))
    if shutil.which("xdg-open") is None:
        expect_message(program, "Help without a program to open the manual", "Ошибка",
                       "Ошибка запуска файла Справки!")
    else:
        text, box = program.message("Ошибка", timeout=3)
        C.check("Help with xdg-open present: no error message", None, text)
        if box is not None:
            answer(box, "OK")


def clear_by_delete_row(program, frame):
    # Delete row removes a row; with one data row left it clears the list and the text: blank again.
    grid = grid_table(frame)
    rows = grid.queryTable().nRows
    press(tool_button(frame, "Удалить строку"))
    C.check("Delete row: one data row less", rows - 1, wait_for(lambda: grid.queryTable().nRows == rows - 1 and rows - 1, 5))
    for _ in range(rows - 1):
        press(tool_button(frame, "Удалить строку"))
    wait_for(lambda: not enabled(tool_button(frame, "Сохранить список в БД")), 5)
    check_enabled_states(frame, "blank again (Delete row on the last data row)", editing=False)
    memo = find(frame, lambda a: role(a) == "text" and name(a) == "Текст сообщения:")
    C.check("blank again: message text emptied", "", text_of(memo))
    C.check("blank again: no column titles shown", [""], column_titles(grid)[:1])
    C.check("blank again: the list name stays", [f"Имя списка: {LIST_NAME}"], status_text(frame))


def import_dialog_checks(program, frame):
    press(tool_button(frame, "Импортировать список номеров"))
    dialog = wait_for(lambda: next((t for t in children(program.app)
                                    if role(t) in ("dialog", "file chooser") and showing(t)), None))
    if not C.check_true("import: a file dialog opens", dialog is not None, f"{program.top_names()}"):
        return
    combos = [c for c in walk(dialog) if role(c) == "combo box"]
    filters = [[name(i) for i in walk(c) if role(i) == "list item"] for c in combos]
    C.check_true("import: file types 'Файлы CSV (*.csv)' then 'Все файлы (*.*)'",
                 ["Файлы CSV (*.csv)", "Все файлы (*.*)"] in filters, f"lists {filters}")
    C.check_true("import: 'Файлы CSV (*.csv)' chosen first", "Файлы CSV (*.csv)" in [name(c) for c in combos],
                 f"combos {[name(c) for c in combos]}")
    cancel = find(dialog, lambda a: role(a) == "push button" and name(a).replace("&", "") in ("Cancel", "Отмена"))
    if C.check_true("import: the dialog can be cancelled", cancel is not None, "\n".join(dump(dialog))):
        press(cancel)
        wait_for(lambda: not showing(dialog), 5)
    C.check("import cancelled: the list stays", [f"Имя списка: {LIST_NAME}"], status_text(frame))


def text_menu_checks(program, frame):
    memo = find(frame, lambda a: role(a) == "text" and name(a) == "Текст сообщения:")
    focus_main_window(program, frame)
    x, y, w, h = screen_box(memo)
    xdo("mousemove", "--sync", str(x + w // 3), str(y + h // 3))
    xdo("click", "3")
    # Popup windows are not children of the application in the accessible tree; the menu is found
    # through the focus event of its first item, reached with the Down key.
    menu = focused_popup_menu(lambda: xdo("key", "Down"))
    if not C.check_true("text box: the context menu opens with a right click", menu is not None):
        xdo("key", "Escape")
        return
    items = [name(i) for i in children(menu)]
    C.check("text box menu: items", ["Вставить данные из таблицы", "Очистить"], [i for i in items if i])
    insert = by_name(menu, "Вставить данные из таблицы")
    sub = [name(i) for i in walk(insert) if role(i) == "menu item" and i is not insert]
    C.check("text box menu: one item per user column", ["№1"], sub)
    xdo("key", "Escape")
    xdo("key", "Escape")
    C.check_true("text box menu: Esc closes it", wait_for(lambda: not showing(menu), 5))


def focused_popup_menu(trigger, timeout=5.0):
    """The popup menu whose item takes the focus after `trigger`, from the accessibility events."""
    found = []

    def on_event(event):
        source = event.source
        if event.detail1 and role(source) == "menu item" and role(source.parent) == "popup menu":
            found.append(source.parent)

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                           "object:state-changed:selected")
    try:
        trigger()
        context = GLib.MainContext.default()
        end = time.monotonic() + timeout
        while not found and time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            time.sleep(0.05)
    finally:
        pyatspi.Registry.deregisterEventListener(on_event, "object:state-changed:focused",
                                                 "object:state-changed:selected")
    return found[0] if found else None


def number_filter_checks(program, frame):
    # While a number cell is edited only digits, '+' and control characters go in.
    grid = grid_table(frame)
    rows = grid.queryTable().nRows
    press(tool_button(frame, "Добавить строку"))
    if not wait_for(lambda: grid.queryTable().nRows == rows + 1, 5):
        C.check_true("Add row adds a row", False)
        return
    focus_main_window(program, frame)
    x, y, w, h = screen_box(grid.queryTable().getAccessibleAt(rows, 0))
    xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    xdo("click", "1")
    time.sleep(0.2)
    xdo("key", "F2")
    xdo("type", "--delay", "30", "+7a9-1 b2")
    xdo("key", "Return")
    # Letters do not go in; the usual separators of a written number may be typed and the number is kept
    # in the form it is sent in.
    C.check("number cell: letters typed are dropped, the number kept without its separators", "+7912",
            wait_for(lambda: cell_text(grid, rows, 0) == "+7912" and "+7912", 5) or cell_text(grid, rows, 0))


def about_escape(program, frame):
    press(menu_item(frame, "Справка", "О программе..."))
    about = program.window("О программе")
    if about is None:
        C.check_true("about window opens a second time", False)
        return
    xdo("key", "Escape")
    C.check_true("about window: Esc closes it", wait_for(lambda: not showing(about), 5))


def no_stray_windows(program, after):
    """Every window a step opened is closed again: an unexpected message box would show here."""
    # Arrival popups close by themselves and are left out.
    stray = [(role(t), name(t)) for t in children(program.app)
             if showing(t) and not (role(t) == "frame" and MAIN_TITLE.match(name(t))) and name(t) != POPUP_TITLE]
    C.check(f"no window left open after {after}", [], stray)


# ---- what a new user meets in the first hour ----

RUSSIAN_LOCALE = "ru_RU.UTF-8"
CONTINUE_QUESTION = ("Список обработан не полностью. Продолжить рассылку (Да), начать заново (Нет) или "
                     "отменить действие (Отмена)?")
SAVE_QUESTION = "Сохранить изменения в списке?"
TYPED_NUMBERS = ["+79161234571", "+79161234572"]
OTHER_PORT = "/dev/ttyUSB7"


def button_names(box):
    """The push buttons of a window left to right, without the mnemonic marks."""
    buttons = sorted((b for b in walk(box) if role(b) == "push button" and showing(b)),
                     key=lambda b: screen_box(b)[0])
    return [name(b).replace("&", "") for b in buttons]


def default_buttons(box):
    return [name(b).replace("&", "") for b in walk(box)
            if role(b) == "push button" and b.getState().contains(pyatspi.STATE_IS_DEFAULT)]


def one_line(text):
    # A message box breaks long lines where the program put a line break or a carriage return.
    return re.sub(r"\s+", " ", text or "").strip()


def focus_window(program, title):
    """Gives the program's window with this caption the X input focus; false when not found."""
    windows = xdo("search", "--sync", "--onlyvisible", "--pid", str(program.process.pid)).stdout.split()
    for wid in windows:
        if xdo("getwindowname", wid).stdout.strip() == title:
            xdo("windowfocus", "--sync", wid)
            return True
    return False


def program_locale(program):
    try:
        with open(f"/proc/{program.process.pid}/environ", "rb") as environ:
            variables = dict(v.split(b"=", 1) for v in environ.read().split(b"\0") if b"=" in v)
    except OSError:
        return None
    return tuple(variables.get(k, b"").decode() for k in (b"LANG", b"LC_ALL", b"LANGUAGE"))


def locale_checks(program):
    C.check("the program runs in the Russian locale (LANG, LC_ALL, LANGUAGE)",
            (RUSSIAN_LOCALE, RUSSIAN_LOCALE, "ru"), program_locale(program))


def port_field(dialog):
    port = find(dialog, lambda a: role(a) == "combo box")
    return find(port, lambda a: role(a) == "text") if port else None


def modem_port_checks(program, frame):
    """The port field shows the port of this session's simulated modem, and Cancel keeps it."""
    def open_modem_window():
        press(menu_item(frame, "Система", "Выбрать GSM-шлюз..."))
        return program.window("Выбрать GSM-шлюз")

    def cancel(dialog):
        press(by_name(dialog, "Отмена", ("push button",)))
        wait_for(lambda: not showing(dialog), 5)

    dialog = open_modem_window()
    if not C.check_true("modem window at first use: opens", dialog is not None, f"{program.top_names()}"):
        return
    edit = port_field(dialog)
    C.check("modem window at first use: the port field shows the simulated modem's port", program.port,
            edit and text_of(edit))
    if edit is not None:
        edit.queryEditableText().setTextContents(OTHER_PORT)
        wait_for(lambda: text_of(edit) == OTHER_PORT, 5)
    cancel(dialog)
    dialog = open_modem_window()
    if not C.check_true("modem window: opens again after 'Отмена'", dialog is not None, f"{program.top_names()}"):
        return
    edit = port_field(dialog)
    C.check(f"modem window: {OTHER_PORT!r} typed and cancelled, the session's port shown again", program.port,
            edit and text_of(edit))
    cancel(dialog)


def saved_port_setting():
    """COMPort of the settings file the program wrote under XDG_CONFIG_HOME; None when none is there."""
    folder = os.environ.get("XDG_CONFIG_HOME", "")
    for path in glob.glob(os.path.join(folder, "**", "*.ini"), recursive=True):
        with open(path, encoding="utf-8", errors="replace") as settings:
            for line in settings:
                if line.startswith("COMPort="):
                    return line.rstrip("\n").split("=", 1)[1]
    return None


def traffic_log_checks(program, frame):
    """A mailing against the simulator leaves its AT dialogue in gate_NN.log of the data folder."""
    folder = os.environ.get("SMSVEXLOR_DATA_DIR", "")

    def logs():
        return sorted(p for p in glob.glob(os.path.join(folder, "gate_*.log"))
                      if re.fullmatch(r"gate_\d\d\.log", os.path.basename(p)))

    def traffic():
        text = ""
        for path in logs():
            with open(path, "rb") as log:
                text += log.read().decode("utf-8", errors="replace")
        return text

    found = wait_for(logs, 10)
    C.check_true("traffic log: the data folder holds gate_NN.log after the mailing", found,
                 f"files {sorted(os.listdir(folder)) if os.path.isdir(folder) else folder!r}")
    if found:
        text = wait_for(lambda: "AT+CMGS" in traffic() and traffic(), 10) or traffic()
        C.check_true("traffic log: it holds the mailing's 'AT+CMGS'", "AT+CMGS" in text, repr(text[-300:]))


def date_field(dialog, caption):
    return find(dialog, lambda a: name(a) == caption and role(a) not in ("label", "panel", "filler"))


def filter_date_checks(program, frame, records):
    """A date typed as digits into the empty 'from' field of the send journal's filter is applied."""
    press(tool_button(frame, "Открыть журнал отправки СМС"))
    journal = program.window("Журнал отправки СМС")
    if not C.check_true("send journal opens for the date filter", journal is not None, f"{program.top_names()}"):
        return
    # All records are from today: from tomorrow on none is left.
    tomorrow = datetime.date.today() + datetime.timedelta(days=1)
    press(by_name(journal, "Фильтровать записи", ("push button",)))
    dialog = program.window("Фильтр")
    field = date_field(dialog, "Время отправки с...") if dialog else None
    if C.check_true("date filter: the empty field 'Время отправки с...'",
                    field is not None and not text_of(field).strip(),
                    "\n".join(dump(dialog)) if dialog else f"{program.top_names()}"):
        focus_window(program, "Фильтр")
        x, y, w, h = screen_box(field)
        xdo("mousemove", "--sync", str(x + 8), str(y + h // 2))
        xdo("click", "1")
        time.sleep(0.2)
        xdo("type", "--delay", "60", tomorrow.strftime("%d%m%Y"))
        time.sleep(0.3)
        C.check("date filter: the digits typed show as a date", tomorrow.strftime("%d.%m.%Y"), text_of(field))
        press(by_name(dialog, "OK", ("push button",)))
        wait_for(lambda: not showing(dialog), 5)
        C.check(f"date filter from {tomorrow:%d.%m.%Y} applied: no record left", "Всего записей: 0",
                wait_for(lambda: journal_status(journal) == "Всего записей: 0" and journal_status(journal), 5)
                or journal_status(journal))
        press(by_name(journal, "Фильтровать записи", ("push button",)))
        dialog = program.window("Фильтр")
        field = date_field(dialog, "Время отправки с...") if dialog else None
        C.check("date filter reopened: the typed date kept", tomorrow.strftime("%d.%m.%Y"), field and text_of(field))
    if dialog is not None and showing(dialog):
        press(by_name(dialog, "Отмена", ("push button",)))
        wait_for(lambda: not showing(dialog), 5)
    press(by_name(journal, "Убрать фильтрование", ("push button",)))
    C.check("date filter removed: every record back", f"Всего записей: {records}",
            wait_for(lambda: journal_status(journal) == f"Всего записей: {records}" and journal_status(journal), 5)
            or journal_status(journal))
    close_journal(program, journal)


def file_dialog_language_checks(program, frame):
    """Qt's own file dialog speaks Russian too."""
    press(tool_button(frame, "Импортировать список номеров"))
    dialog = wait_for(lambda: next((t for t in children(program.app)
                                    if role(t) in ("dialog", "file chooser") and showing(t)), None))
    if not C.check_true("import file dialog opens", dialog is not None, f"{program.top_names()}"):
        return
    C.check("import file dialog: buttons 'Открыть' and 'Отмена'", ["Открыть", "Отмена"],
            sorted(b for b in button_names(dialog) if b in ("Открыть", "Отмена", "Open", "Cancel")))
    press(find(dialog, lambda a: role(a) == "push button" and name(a).replace("&", "") in ("Отмена", "Cancel")))
    wait_for(lambda: not showing(dialog), 5)


def add_row_typing_checks(program, frame):
    """Add row, a number, Enter, a second number, Tab: both numbers stay, in rows 1 and 2."""
    press(tool_button(frame, "Новый список"))
    text, box = program.message("Вопрос", timeout=2)
    if box is not None:
        answer(box, "Нет")
    grid = grid_table(frame)
    if not focus_main_window(program, frame):
        C.check_true("typing after Add row: the main window takes the keyboard", False)
        return
    press(tool_button(frame, "Добавить строку"))
    wait_for(lambda: enabled(tool_button(frame, "Сохранить список в БД")), 5)
    time.sleep(0.3)
    xdo("type", "--delay", "30", TYPED_NUMBERS[0])
    xdo("key", "Return")
    time.sleep(0.3)
    xdo("type", "--delay", "30", TYPED_NUMBERS[1])
    xdo("key", "Tab")

    def cells():
        table = grid.queryTable()
        return [cell_text(grid, r, 0) for r in range(min(2, table.nRows))]

    C.check("'Добавить строку', a number, Enter, a second number, Tab: both in rows 1 and 2", TYPED_NUMBERS,
            wait_for(lambda: cells() == TYPED_NUMBERS and TYPED_NUMBERS, 5) or cells())
    xdo("key", "Escape")
    # The changed list is left with New: Qt's standard buttons of the question are Russian.
    press(tool_button(frame, "Новый список"))
    text, box = program.message("Вопрос")
    if C.check_true("New on a changed list asks under the caption 'Вопрос'", box is not None, f"{program.top_names()}"):
        C.check("save question", SAVE_QUESTION, one_line(text))
        C.check("save question: buttons 'Да', 'Нет', 'Отмена'", ["Да", "Нет", "Отмена"], sorted(button_names(box)))
        answer(box, "Нет")
    C.check("after 'Нет' to the save question: a blank list", ["Имя списка: [нет]"],
            wait_for(lambda: status_text(frame) == ["Имя списка: [нет]"] and status_text(frame), 5)
            or status_text(frame))


def shown_messages(program):
    return [(name(t), [name(a) for a in walk(t) if role(a) == "label" and name(a)])
            for t in children(program.app) if role(t) == "alert" and showing(t)]


def continue_question_checks(program, frame):
    """A second Start on a list mailed in part asks to go on, start again or cancel, in those words."""
    if not load_list(program, frame, "Запасной"):
        return
    press(tool_button(frame, "Запустить рассылку СМС"))
    dialog = program.window("Рассылка СМС")
    if not C.check_true("mailing window opens for the spare list", dialog is not None, f"{program.top_names()}"):
        return
    buttons = {t: by_name(dialog, t, ("push button",)) for t in ("Старт", "Стоп", "Закрыть")}
    pause = by_name(dialog, "Пауза между СМС (сек.)", ("spin button",))
    report = by_name(dialog, "Запросить отчет о доставке", ("check box",))
    if report is not None and checked(report):
        press(report)
        wait_for(lambda: not checked(report), 5)
    # The pause after the first number is the moment to stop with the list done in part.
    pause.queryValue().currentValue = 5.0
    press(buttons["Старт"])

    def part_done():
        labels = [name(a) for a in walk(dialog) if role(a) == "label"]
        return any(re.fullmatch(r"[12] \(\d+%\)", t) for t in labels)

    C.check_true("spare list mailing: a first number sent", wait_for(part_done, 30))
    press(buttons["Стоп"])
    # 'Старт' is back at once while the stopped run still unwinds; 'Закрыть' comes back when it is over.
    C.check_true("spare list mailing: 'Стоп' ends the run",
                 wait_for(lambda: enabled(buttons["Закрыть"]) and enabled(buttons["Старт"]), 30))
    press(buttons["Старт"])
    text, box = program.message("Вопрос")
    if C.check_true("second Start on a list mailed in part asks under the caption 'Вопрос'", box is not None,
                    f"{program.top_names()}; {shown_messages(program)}"):
        C.check("continue question", CONTINUE_QUESTION, one_line(text))
        C.check("continue question: buttons left to right", ["Продолжить", "Начать заново", "Отмена"],
                button_names(box))
        C.check("continue question: 'Отмена' is the default answer", ["Отмена"], default_buttons(box))
        answer(box, "Отмена")
        time.sleep(1)
        C.check("continue question: 'Отмена' starts nothing", (True, False),
                (enabled(buttons["Старт"]), enabled(buttons["Стоп"])))
    press(buttons["Закрыть"])
    C.check_true("mailing window for the spare list: 'Закрыть' closes it", wait_for(lambda: not showing(dialog), 5))


def restart_question_checks(program, frame):
    """A second Start on a list mailed in full asks to start again with Да and Нет; Нет starts nothing."""
    press(tool_button(frame, "Запустить рассылку СМС"))
    dialog = program.window("Рассылка СМС")
    if not C.check_true("mailing window opens again on the mailed list", dialog is not None, f"{program.top_names()}"):
        return
    buttons = {t: by_name(dialog, t, ("push button",)) for t in ("Старт", "Стоп", "Закрыть")}
    press(buttons["Старт"])
    text, box = program.message("Вопрос")
    if C.check_true("second Start on a list mailed in full asks under the caption 'Вопрос'", box is not None,
                    f"{program.top_names()}; {shown_messages(program)}"):
        C.check("restart question", "Список полностью обработан. Начать рассылку заново?", one_line(text))
        C.check("restart question: buttons 'Да' and 'Нет'", ["Да", "Нет"], sorted(button_names(box)))
        C.check("restart question: 'Нет' is the default answer", ["Нет"], default_buttons(box))
        answer(box, "Нет")
        C.check("restart question: 'Нет' starts nothing", (True, True, False),
                wait_for(lambda: enabled(buttons["Старт"]) and enabled(buttons["Закрыть"]) and (True, True, False), 10)
                and (enabled(buttons["Старт"]), enabled(buttons["Закрыть"]), enabled(buttons["Стоп"])))
    press(buttons["Закрыть"])
    C.check_true("mailing window on the mailed list: 'Закрыть' closes it", wait_for(lambda: not showing(dialog), 5))


class ProgramWithoutModem(Program):
    """The program started as a user starts it, without the simulated modem."""

    def __init__(self, binary):
        self.process = subprocess.Popen([binary], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.port = None
        self.control = None
        self.output = []
        self.app = None


def unset_port_checks(binary):
    """With no port set and no simulator, the modem window's port field is empty."""
    program = ProgramWithoutModem(binary)
    try:
        program.app = wait_for(program.find_app, 30)
        if not C.check_true("without the simulator: program registered on the accessibility bus",
                            program.app is not None):
            return
        frame = wait_for(lambda: find(program.app, lambda a: role(a) == "frame" and MAIN_TITLE.match(name(a))), 30)
        press(menu_item(frame, "Система", "Выбрать GSM-шлюз..."))
        dialog = program.window("Выбрать GSM-шлюз")
        if not C.check_true("without the simulator: the modem window opens", dialog is not None,
                            f"{program.top_names()}; {shown_messages(program)}"):
            return
        edit = port_field(dialog)
        C.check("modem window with no port set: the port field is empty", "", edit and text_of(edit))
        press(by_name(dialog, "Отмена", ("push button",)))
        wait_for(lambda: not showing(dialog), 5)
        press(menu_item(frame, "Система", "Выход"))
        try:
            status = program.process.wait(30)
        except subprocess.TimeoutExpired:
            status = None
        C.check("without the simulator: 'Выход' ends the program with status 0", 0, status)
    finally:
        if program.process.poll() is None:
            program.process.terminate()
            try:
                program.process.wait(10)
            except subprocess.TimeoutExpired:
                program.process.kill()


def run(binary):
    program = Program(binary)
    C.check_true("simulated modem started", program.port is not None, "".join(program.output))
    program.app = wait_for(program.find_app, 30)
    if not C.check_true("program registered on the accessibility bus", program.app is not None):
        return program
    locale_checks(program)
    frame = main_window_checks(program)
    if frame is None:
        return program

    def step(what, *args):
        result = what(program, frame, *args)
        no_stray_windows(program, what.__name__)
        return result

    step(about_checks)
    typed = step(list_checks)
    list_size = len(NUMBERS)
    saved = False
    if typed:
        step(check_command)
        saved = step(save_list)
    if saved:
        step(load_dialog_checks)
    else:
        list_size = 3
        saved = step(load_list, "Запасной")
    if saved:
        step(import_dialog_checks)
        step(file_dialog_language_checks)
    step(modem_port_checks)
    step(modem_checks)
    sent = list_size if saved and step(mailing_checks, list_size) else 0
    if sent:
        step(traffic_log_checks)
        step(restart_question_checks)
    if typed and saved:
        step(list_management_checks, sent)
    step(send_journal_checks, sent)
    if sent:
        step(filter_date_checks, sent)
    step(delete_question_checks, "Открыть журнал отправки СМС", "Журнал отправки СМС", "Будет удалено записей:")
    step(notify_settings_checks)
    step(one_off_send_checks)
    step(stop_list_checks)
    received = step(reception_checks)
    step(received_journal_checks, received)
    step(delete_question_checks, "Открыть журнал принятых СМС", "Журнал принятых СМС", "Будет удалено СМС:")
    step(help_checks)
    step(about_escape)
    if typed:
        step(text_menu_checks)
        step(number_filter_checks)
    step(clear_by_delete_row)
    if typed:
        step(add_row_typing_checks)
    if typed and saved:
        step(continue_question_checks)
    press(menu_item(frame, "Система", "Выход"))
    try:
        status = program.process.wait(30)
    except subprocess.TimeoutExpired:
        status = None
    C.check("'Выход' ends the program with status 0", 0, status)
    if status == 0:
        C.check_true("the port setting stays unset after the modem window was cancelled",
                     saved_port_setting() in (None, ""), f"COMPort={saved_port_setting()!r}")
        unset_port_checks(binary)
    return program


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    args = parser.parse_args()
    Atspi.set_timeout(CALL_TIMEOUT_MS, STARTUP_TIMEOUT_MS)
    program = None
    try:
        program = run(args.binary)
    except Exception:
        C.check_true("the check ran to its end", False, traceback.format_exc())
    finally:
        if program is not None and program.process.poll() is None:
            if program.app is not None:
                print("\n".join(dump(program.app, limit=6)))
            program.process.terminate()
            try:
                program.process.wait(10)
            except subprocess.TimeoutExpired:
                program.process.kill()
    print(f"SUMMARY: {C.passed} passed, {C.failed} failed")
    return 1 if C.failed else 0


if __name__ == "__main__":
    sys.exit(main())
