# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader learns from Gestavo over the real AT-SPI bus: the
window, each field's name, role, value and labels, the keyboard path, the
due-date announcements and the error box.

Run one test:  dbus-run-session -- /usr/bin/python3 test_atspi.py PROGRAM Window.test_named_gestavo
Run all:       /usr/bin/python3 test_atspi.py PROGRAM [--list]
Each test runs in a process of its own, on its own session bus, X server,
accessibility bus and program: libatspi keeps its first bus for the life
of a process.
"""

import datetime
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_harness as h  # noqa: E402

PROGRAM = None
DUE_TEXT = re.compile(r"^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) \d\d, (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4}$")
LMP_TITLE = "First Day Last Menstrual Period"
CONCEPTION_TITLE = "Conception Date"


def application_title(program):
    """The title the program derives from its file's name: cut at the
    first period, the first character kept, the rest in lower case."""
    base = os.path.basename(program).split(".", 1)[0]
    return base[:1] + base[1:].lower()


class GestavoTest(unittest.TestCase):
    def setUp(self):
        self.s = h.Session(PROGRAM)
        self.s.__enter__()
        self.addCleanup(self.s.__exit__, None, None, None)
        self.frame = self.s.frame()

    # -- finding things
    def control(self, name, role=None):
        return h.find_one(self.frame, role=role, name=name)

    def due_date(self):
        return self.control("Due date", "text")

    def due_text(self):
        acc = self.due_date()
        acc.clear_cache()
        return h.text_of(acc)

    def year(self):
        return h.find(self.frame, lambda a: h.role_name(a) in ("text", "spin button")
                      and a.get_name() == "Year")[0]

    def cycle_length(self):
        return h.find(self.frame, lambda a: h.role_name(a) in ("text", "spin button")
                      and a.get_name() == "Cycle length in days")[0]

    def combo_boxes(self):
        return h.find(self.frame, lambda a: h.role_name(a) == "combo box")

    def calendar(self):
        return h.find(self.frame, lambda a: h.role_name(a) in ("table", "calendar"))[0]

    # -- driving
    def last_focus(self):
        focus = self.s.events.of("focus:") + self.s.events.of("object:state-changed:focused")
        focus = [e for e in focus if e.type == "focus:" or e.detail1 == 1]
        focus.sort(key=lambda e: e.time)
        return focus[-1] if focus else None

    def tab_to(self, name, role=None, tabs=10):
        """Tabs until a focus event names `name` (and has `role`)."""
        for _ in range(tabs):
            self.s.events.clear()
            self.s.key("Tab")
            self.s.settle(0.2)
            f = self.last_focus()
            if f and f.source_name == name and (role is None or f.source_role == role):
                return f
        self.fail("Tab never reached %r" % name)

    def tab_to_role(self, role, index=0, tabs=10):
        seen = 0
        for _ in range(tabs):
            self.s.events.clear()
            self.s.key("Tab")
            self.s.settle(0.2)
            f = self.last_focus()
            if f and f.source_role == role:
                if seen == index:
                    return f
                seen += 1
        self.fail("Tab never reached %s #%d" % (role, index))

    def month_steps(self, count):
        """Keys that move the month list `count` entries on from the held
        month and stay within the year: Down from January to June, Up
        from July to December."""
        held = self.calendar().get_description().split()[-2]
        first_half = held in ("January", "February", "March", "April", "May", "June")
        return ["Down" if first_half else "Up"] * count

    # -- announcements
    def announcements(self):
        """What was announced without a focus move: an object:announcement
        event, or a notification-role object that becomes shown (what
        Orca 43 speaks: "notification Due date ..."), read by its name or
        else by its children's names. Renaming a notification that stays
        shown is not spoken, so it is not counted."""
        said = []
        for e in self.s.events.events:
            if e.type.startswith("object:announcement"):
                said.append(str(e.data))
            elif (e.source_role == "notification" and e.type == "object:state-changed:showing"
                  and e.detail1 == 1):
                said.append(e.source_name or self.notification_text())
        return said

    def notification_text(self):
        for n in h.find(self.frame, lambda a: h.role_name(a) == "notification"):
            names = [c.get_name() for c in h.walk(n) if c.get_name()]
            if names:
                return " ".join(names)
        return ""

    def assert_one_due_date_announcement(self):
        text = self.due_text()
        self.assertRegex(text, DUE_TEXT)
        self.assertEqual(self.announcements(), ["Due date " + text],
                         "events:\n" + self.s.events.summary())
        moved = [e for e in self.s.events.of("focus:")]
        self.assertEqual(moved, [], "the announcement moved the focus")


# ------------------------------------------------------------ window

class Window(GestavoTest):
    def test_named_gestavo(self):
        self.assertEqual(self.frame.get_name(), "Gestavo")
        self.assertEqual(len(self.s.windows()), 1)

    def test_is_a_dialog_like_frame(self):
        # Qt gives a top-level plain QWidget the role "filler" (Client),
        # which Orca treats as layout, not as a window.
        self.assertIn(h.role_name(self.frame), ("frame", "dialog"))
        self.assertIn("active", h.states(self.frame))

    def test_tab_order_follows_the_readme(self):
        # Calendar, year, month, cycle length, reference kind, due date,
        # notes, and round again to the calendar.
        expected = [("text", "Year"), ("combo box", None), ("text", "Cycle length in days"),
                    ("combo box", None), ("text", "Due date"), ("text", "Notes"), ("table", LMP_TITLE)]
        got = []
        for _ in expected:
            self.s.events.clear()
            self.s.key("Tab")
            self.s.settle(0.2)
            f = self.last_focus()
            self.assertIsNotNone(f, "no focus event after Tab")
            got.append((f.source_role, f.source_name))
        roles = [(r, n if e[1] is not None else None) for (r, n), e in zip(got, expected)]
        # The spin fields may become spin buttons and the calendar a
        # calendar; the order is what is checked here.
        roles = [({"spin button": "text", "calendar": "table"}.get(r, r), n) for r, n in roles]
        self.assertEqual(roles, expected, got)

    def test_every_keyboard_stop_is_named_and_is_no_container(self):
        stops = []
        for _ in range(7):
            self.s.events.clear()
            self.s.key("Tab")
            self.s.settle(0.2)
            f = self.last_focus()
            self.assertIsNotNone(f)
            stops.append((f.source_role, f.source_name))
        for role, name in stops:
            self.assertTrue(name and name.strip(), "unnamed stop: %s" % role)
            self.assertNotIn(role, ("filler", "panel", "unknown"), name)

    def spoken_label_and_name(self, acc):
        """A field's label and name as Orca 43 says them: the names of its
        labelled-by targets other than its ancestors (those it says as the
        context, "Cycle length panel"), then its own name unless every word
        of the name is among the labels' words."""
        ancestors = set()
        parent = acc.get_parent()
        while parent is not None:
            ancestors.add("%s(%s)" % (parent.get_name(), h.role_name(parent)))
            parent = parent.get_parent()
        # Every labelled-by target, whichever relation holds it (Orca reads
        # the first relation's).
        labels = [t.rsplit("(", 1)[0] for kind, targets in h.relations(acc) if kind == "labelled-by"
                  for t in targets if t not in ancestors]
        label = " ".join(labels)
        name = acc.get_name()
        if label and set(re.sub(r"[\W_]", " ", name).split()) <= set(re.sub(r"[\W_]", " ", label).split()):
            return label
        return " ".join(x for x in (label, name) if x)

    def test_every_field_is_read_once_by_its_label_and_name(self):
        # The cycle length is named "Cycle length in days" and was labelled
        # by the label "Days" too: Orca read "Days Cycle length in days".
        fields = h.find(self.frame, lambda a: h.role_name(a) in ("spin button", "text", "combo box", "table")
                        and "focusable" in h.states(a) and a.get_name())
        said = {a.get_name(): self.spoken_label_and_name(a) for a in fields}
        self.assertEqual(said.get("Cycle length in days"), "Cycle length in days", said)
        for name, spoken in said.items():
            words = spoken.lower().split()
            self.assertEqual(len(words), len(set(words)), "%r is read as %r" % (name, spoken))
        # The label "Days" is text beside the field, labelling nothing.
        days = self.control("Days", "label")
        self.assertNotIn("label-for", [kind for kind, _ in h.relations(days)])

    def test_every_keyboard_stop_is_named_by_what_it_is(self):
        # Qt names a combo box by its current item on Unix: "December",
        # "LMP". The fields must say what they are.
        names = set()
        for _ in range(7):
            self.s.events.clear()
            self.s.key("Tab")
            self.s.settle(0.2)
            f = self.last_focus()
            names.add(f.source_name)
        # The calendar is named by its title: see the calendar's tests.
        for wanted in ("Year", "Month", "Cycle length in days", "Due date", "Notes"):
            self.assertIn(wanted, names)
        self.assertIn("Specify", names)


# ------------------------------------------------------------ fields

class SpinFields(GestavoTest):
    def check_spin(self, acc, current):
        self.assertEqual(h.role_name(acc), "spin button")
        value = h.value_of(acc)
        self.assertIsNotNone(value, "no Value interface")
        self.assertEqual(value["current"], current)
        self.assertLessEqual(value["minimum"], value["current"])
        self.assertGreaterEqual(value["maximum"], value["current"])
        self.assertLess(value["minimum"], value["maximum"])
        self.assertEqual(h.text_of(acc), str(current))

    def test_year_is_a_spin_button_with_a_value(self):
        year = int(h.text_of(self.year()))
        self.check_spin(self.year(), year)

    def test_cycle_length_is_a_spin_button_with_a_value(self):
        self.check_spin(self.cycle_length(), 28)

    def test_text_shows_the_number_today(self):
        # What works already: the fields' text and names.
        self.assertRegex(h.text_of(self.year()), r"^\d{1,4}$")
        self.assertEqual(h.text_of(self.cycle_length()), "28")
        self.assertIn("editable", h.states(self.year()))

    def test_year_step_reports_the_new_value(self):
        self.tab_to("Year")
        before = int(h.text_of(self.year()))
        self.s.events.clear()
        self.s.key("Up")
        self.s.settle()
        year = self.year()
        year.clear_cache()
        self.assertEqual(h.text_of(year), str(before + 1))
        changed = self.s.events.of("object:value-changed", source_name="Year") + \
            self.s.events.of("object:property-change:accessible-value", source_name="Year")
        self.assertTrue(changed, self.s.events.summary())
        self.assertEqual(h.value_of(year)["current"], before + 1)

    def selected_text(self, acc):
        iface = acc.get_text_iface()
        if iface.get_n_selections() == 0:
            return ""
        r = iface.get_selection(0)
        return h.text_of(acc)[r.start_offset:r.end_offset]

    def test_year_step_keeps_the_whole_number_selected(self):
        # Tab selects the whole number. Orca compares the selection before
        # and after each text-selection-changed and says "Text unselected"
        # when it has gone; a step selects the new number whole, so the
        # selection stays as it was and Orca says only the new value.
        self.tab_to("Year")
        year = self.year()
        before = h.text_of(year)
        self.assertEqual(self.selected_text(year), before)
        self.s.key("Up")
        self.s.settle()
        year.clear_cache()
        self.assertEqual(h.text_of(year), str(int(before) + 1))
        self.assertEqual(self.selected_text(year), h.text_of(year))

    def test_typing_replaces_the_number_after_a_step(self):
        # The selection a step keeps is a real one: a digit typed then
        # replaces the whole number.
        self.tab_to("Year")
        self.s.key("Up", "7")
        self.s.settle()
        year = self.year()
        year.clear_cache()
        self.assertEqual(h.text_of(year), "7")


class ComboBoxes(GestavoTest):
    def test_month_is_a_combo_box_named_month_with_its_month(self):
        month = self.combo_boxes()[0]
        self.assertEqual(month.get_name(), "Month")
        selected = [c for c in h.walk(month) if "selected" in h.states(c)]
        self.assertTrue(selected)

    def test_reference_kind_is_a_combo_box_named_specify(self):
        ref = self.combo_boxes()[1]
        self.assertEqual(ref.get_name(), "Specify")

    def test_reference_kind_is_labelled_by_its_group(self):
        ref = self.combo_boxes()[1]
        labels = dict(h.relations(ref)).get("labelled-by", [])
        self.assertIn("Specify(panel)", labels)

    def test_lists_hold_their_items(self):
        month, ref = self.combo_boxes()
        items = [c.get_name() for c in h.walk(month) if h.role_name(c) == "list item"]
        self.assertEqual(items[:2], ["January", "February"])
        self.assertEqual(len(items), 12)
        items = [c.get_name() for c in h.walk(ref) if h.role_name(c) == "list item"]
        self.assertEqual(items, ["LMP", "Conception"])


class Calendar(GestavoTest):
    def test_holds_its_date_as_words(self):
        cal = self.calendar()
        self.assertRegex(cal.get_description(), r"^\w+day \d{1,2} \w+ \d{1,4}$")
        cell = [c for c in h.children(cal) if "selected" in h.states(c)]
        self.assertEqual(len(cell), 1)

    def test_named_by_its_title(self):
        self.assertEqual(self.calendar().get_name().strip(), LMP_TITLE)

    def test_labelled_by_its_title(self):
        labels = dict(h.relations(self.calendar())).get("labelled-by", [])
        self.assertTrue(any(LMP_TITLE in t for t in labels), labels)

    def test_name_follows_the_reference_kind(self):
        self.tab_to_role("combo box", index=1)
        self.s.key("Down")
        self.s.settle()
        cal = self.calendar()
        cal.clear_cache()
        self.assertEqual(cal.get_name().strip(), CONCEPTION_TITLE)


class DueDate(GestavoTest):
    def test_is_read_only_text_labelled_by_its_group(self):
        due = self.due_date()
        self.assertIn("read-only", h.states(due))
        self.assertIn("Due date(panel)", dict(h.relations(due)).get("labelled-by", []))
        self.assertRegex(h.text_of(due), DUE_TEXT)
        self.assertEqual(h.text_to_end(due), h.text_of(due))

    def test_line_at_every_offset_is_the_whole_text(self):
        due = self.due_date()
        text = h.text_of(due)
        iface = due.get_text_iface()
        for offset in range(len(text) + 1):
            line = iface.get_text_at_offset(offset, h.Atspi.TextBoundaryType.LINE_START)
            self.assertEqual((line.content, line.start_offset, line.end_offset), (text, 0, len(text)))

    def test_attribute_runs_cover_the_whole_text(self):
        # Orca joins the attribute runs to find the text it reads. Qt
        # 6.4's line edit answers every offset with the empty run
        # (offset, offset), so the joined runs end one short of the end:
        # "Mon 24, Jul 202".
        due = self.due_date()
        text = h.text_of(due)
        iface = due.get_text_iface()
        for offset in range(len(text)):
            run = iface.get_attribute_run(offset, False)
            start, end = run[1], run[2]
            self.assertLessEqual(start, offset)
            self.assertGreater(end, offset, "run at %d is (%d, %d)" % (offset, start, end))
        # What Orca 43 does with the runs (getAllTextAttributesForObject).
        offset, joined_end = 0, 0
        while offset < len(text):
            run = iface.get_attribute_run(offset, False)
            start, end = run[1], run[2]
            joined_end = max(joined_end, end)
            offset = max(end, offset + 1)
        self.assertEqual(text[:joined_end], text)


# ------------------------------------------------------------ announcements

class Announcements(GestavoTest):
    def step(self, *keys):
        before = self.due_text()
        self.s.events.clear()
        self.s.key(*keys)
        self.s.settle(0.5)
        return before

    def test_year_step(self):
        self.tab_to("Year")
        before = self.step("Up")
        self.assertNotEqual(self.due_text(), before)
        self.assert_one_due_date_announcement()

    def test_month_pick(self):
        self.tab_to_role("combo box", index=0)
        before = self.step(*self.month_steps(1))
        self.assertNotEqual(self.due_text(), before)
        self.assert_one_due_date_announcement()

    def test_cycle_step(self):
        self.tab_to("Cycle length in days")
        before = self.step("Down")
        self.assertNotEqual(self.due_text(), before)
        self.assert_one_due_date_announcement()

    def test_switch_to_conception(self):
        self.tab_to_role("combo box", index=1)
        before = self.step("Down")
        self.assertNotEqual(self.due_text(), before)
        self.assert_one_due_date_announcement()

    def test_calendar_move(self):
        # An arrow moves one day, within the week's row: Right on most days,
        # Left on a Saturday or a month's last day, where Right is refused.
        # The calendar's own focus move is not an announcement, the new due
        # date is.
        today = datetime.date.today()
        last_of_month = (today + datetime.timedelta(days=1)).month != today.month
        before = self.step("Left" if today.weekday() == 5 or last_of_month else "Right")
        self.assertNotEqual(self.due_text(), before)
        self.assertEqual(self.announcements(), ["Due date " + self.due_text()])

    def test_nothing_when_the_text_stays(self):
        # From 28 a day more moves the due date by half a day, which the
        # text does not show.
        self.tab_to("Cycle length in days")
        before = self.step("Up")
        self.assertEqual(self.due_text(), before)
        self.assertEqual(self.announcements(), [])

    def test_a_burst_of_keys_is_announced_once(self):
        # Typed quickly, each key is a new due date (the years 2, 20, 203
        # and 2030); a screen reader reads the notification's name only as
        # it gets to each showing, by then the last one: one notification
        # for the whole burst, with the due date it ends on.
        # Keys in quick succession, as a key held down gives them, too.
        # In Tab order: year, month, cycle length.
        cases = [(lambda: self.tab_to("Year"), "type:2030"),
                 (lambda: self.tab_to_role("combo box", index=0), " ".join(self.month_steps(3))),
                 (lambda: self.tab_to("Cycle length in days"), "type:30")]
        for reach, keys in cases:
            with self.subTest(keys=keys):
                reach()
                before = self.due_text()
                self.s.events.clear()
                if keys.startswith("type:"):
                    self.s.type_text(keys[5:])
                else:
                    self.s.key(*keys.split())
                self.s.settle(1.0)
                self.assertNotEqual(self.due_text(), before)
                changes = self.s.events.of("object:text-changed:insert", source_name="Due date")
                self.assertGreater(len(changes), 1, "the keys were not a burst of changes")
                self.assertEqual(self.announcements(), ["Due date " + self.due_text()],
                                 "events:\n" + self.s.events.summary())

    def test_the_notification_is_hidden_again_once_announced(self):
        # Left showing, it is read a second time beside the due date when
        # Orca reviews the window line by line.
        self.tab_to("Year")
        self.step("Up")
        showing = [(e.detail1, e.source_name) for e in self.s.events.of("object:state-changed:showing")
                   if e.source_role == "notification"]
        said = "Due date " + self.due_text()
        self.assertEqual(showing, [(1, said), (0, said)], "events:\n" + self.s.events.summary())
        notes = h.find(self.frame, lambda a: h.role_name(a) == "notification")
        self.assertEqual([n.get_name() for n in notes], [said])
        self.assertEqual([n for n in notes if "showing" in h.states(n)], [])

    def test_the_notification_is_renamed_before_it_is_shown(self):
        # A client that keeps a cache of names (as libatspi does) reads the
        # notification's name from it when the showing arrives: each new
        # due date comes first as a change of the notification's name, so
        # the cache holds the new one by then and not the one before. Qt
        # sends the object itself with the change, which libatspi takes as
        # dropping the cached name; the name read as the event arrives is
        # then the new one.
        self.tab_to("Year")
        for key in ("Up", "Up", "Down"):
            with self.subTest(key=key):
                before = self.step(key)
                said = "Due date " + self.due_text()
                self.assertNotEqual(said, "Due date " + before)
                seen = []
                for e in self.s.events.events:
                    if e.source_role != "notification":
                        continue
                    if e.type == "object:property-change:accessible-name":
                        seen.append(("renamed", e.source_name))
                    elif e.type == "object:state-changed:showing" and e.detail1 == 1:
                        seen.append(("shown",))
                self.assertEqual(seen, [("renamed", said), ("shown",)], "events:\n" + self.s.events.summary())

    def test_the_due_date_field_reports_its_new_text(self):
        # What works already: the field's own text events.
        self.tab_to("Year")
        self.step("Up")
        inserted = self.s.events.of("object:text-changed:insert", source_name="Due date")
        self.assertEqual([e.data for e in inserted], [self.due_text()])


# ------------------------------------------------------------ error box

class ErrorBox(GestavoTest):
    def refuse_a_year(self):
        self.tab_to("Year")
        self.s.key("End")
        self.s.events.clear()
        self.s.key("5")  # a fifth digit: a year above 9999
        self.s.settle(0.5)
        return h.wait_until(lambda: [w for w in self.s.windows()
                                     if h.role_name(w) in ("alert", "dialog")
                                     and "showing" in h.states(w)], 10, "the error box")[0]

    def test_is_an_alert_with_title_message_and_button(self):
        box = self.refuse_a_year()
        self.assertEqual(h.role_name(box), "alert")
        self.assertEqual(box.get_name(), application_title(PROGRAM))
        labels = [a.get_name() for a in h.walk(box) if h.role_name(a) == "label"]
        self.assertIn("Invalid argument to date encode.", labels)
        buttons = [a.get_name() for a in h.walk(box) if h.role_name(a) == "push button"]
        self.assertEqual(buttons, ["OK"])

    def test_button_takes_the_focus(self):
        self.refuse_a_year()
        f = h.wait_until(lambda: self.last_focus() if self.last_focus() and
                         self.last_focus().source_role == "push button" else None,
                         5, "focus on the box's button")
        self.assertEqual(f.source_name, "OK")

    def test_focus_returns_to_the_year_after_the_box(self):
        self.refuse_a_year()
        self.s.settle(0.3)
        self.s.events.clear()
        self.s.key("Return")
        self.s.settle(0.5)
        f = self.last_focus()
        self.assertIsNotNone(f, "no focus event after the box closed:\n" + self.s.events.summary())
        self.assertEqual((f.source_role in ("text", "spin button"), f.source_name), (True, "Year"))


def test_names():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    names = []
    for group in suite:
        for test in group:
            names.append(test.id().split(".", 1)[1])
    return names


def run_each(program):
    """Every test in a process and session bus of its own."""
    failed = []
    for name in test_names():
        result = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                                 program, name], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        verdict = "ok" if result.returncode == 0 else "FAIL"
        print("%-70s %s" % (name, verdict), flush=True)
        if result.returncode:
            failed.append(name)
            if os.environ.get("GESTAVO_ATSPI_VERBOSE"):
                print(result.stdout)
    print("%d failed: %s" % (len(failed), " ".join(failed)) if failed else "all passed")
    return 1 if failed else 0


def main(argv):
    global PROGRAM
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if argv[1] == "--list":
        print("\n".join(test_names()))
        return 0
    PROGRAM = os.path.abspath(argv[1])
    if len(argv) == 2:
        return run_each(PROGRAM)
    program = unittest.main(argv=[argv[0]] + argv[2:], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
