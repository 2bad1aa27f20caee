#!/usr/bin/python3
# Reads a running program's accessibility tree over AT-SPI, as a screen reader
# does, and prints it one object to a line:
#
#   depth  role  name  description  states  x,y,width,height  value  text  relations
#
# fields separated by tabs (tabs and line breaks inside a field become spaces);
# the place is in pixels relative to the object's top-level window; value is
# the current value of a value interface ("-" when there is none), text the
# whole text of a text interface ("-" when there is none); relations are
# "type:name" pairs, comma separated.
#
#   atspi_probe.py tree PROGRAM     every object of the program's windows
#   atspi_probe.py focused PROGRAM  the object that has the focus (no line
#                                   when none has)
#
# Runs under Debian's python3, which has pyatspi (python3-pyatspi). Needs the
# session bus and the accessibility bus of the program (DBUS_SESSION_BUS_ADDRESS).
import sys

import pyatspi


def clean(text):
    return " ".join(str(text).replace("\t", " ").splitlines()) if text else ""


def state_names(node):
    states = node.getState()
    return ",".join(
        sorted(
            pyatspi.stateToString(state).lower()
            for state in states.getStates()
            if state
            in (
                pyatspi.STATE_FOCUSED,
                pyatspi.STATE_FOCUSABLE,
                pyatspi.STATE_SHOWING,
                pyatspi.STATE_EDITABLE,
                pyatspi.STATE_ENABLED,
                pyatspi.STATE_ACTIVE,
            )
        )
    )


def extents(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height
    except NotImplementedError:
        return None


def value_of(node):
    try:
        return "%g" % node.queryValue().currentValue
    except NotImplementedError:
        return "-"


def text_of(node):
    try:
        text = node.queryText()
        return clean(text.getText(0, text.characterCount))
    except NotImplementedError:
        return "-"


def relations_of(node):
    pairs = []
    for relation in node.getRelationSet():
        kind = pyatspi.relationToString(relation.getRelationType()).lower()
        for index in range(relation.getNTargets()):
            pairs.append("%s:%s" % (kind, clean(relation.getTarget(index).name)))
    return ",".join(pairs)


def line(node, depth, window_corner):
    box = extents(node)
    place = "-"
    if box is not None:
        place = "%d,%d,%d,%d" % (box[0] - window_corner[0], box[1] - window_corner[1], box[2], box[3])
    return "\t".join(
        [
            str(depth),
            node.getRoleName(),
            clean(node.name),
            clean(node.description),
            state_names(node),
            place,
            value_of(node),
            text_of(node),
            relations_of(node),
        ]
    )


def program(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == name:
            return application
    return None


def walk(node, depth, window_corner, visit):
    if node is None:
        return
    if depth == 1:  # a top-level window: the places below are relative to it
        window_corner = extents(node) or (0, 0, 0, 0)
    visit(node, depth, window_corner)
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), depth + 1, window_corner, visit)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tree", "focused"):
        print("usage: atspi_probe.py tree|focused PROGRAM", file=sys.stderr)
        return 2
    application = program(sys.argv[2])
    if application is None:
        print("atspi_probe: %s is not on the accessibility bus" % sys.argv[2], file=sys.stderr)
        return 1
    lines = []

    def visit(node, depth, window_corner):
        if sys.argv[1] == "tree" or node.getState().contains(pyatspi.STATE_FOCUSED):
            lines.append(line(node, depth, window_corner))

    walk(application, 0, (0, 0, 0, 0), visit)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
