#!/usr/bin/python3
"""What a screen reader meets in the running program, read and driven through AT-SPI (pyatspi).

    a11y.py tree                     each control by role and name; the slider's numbers
    a11y.py set-value VALUE          sets the slider through its value interface
    a11y.py keys KEY...              presses keys with xdotool, counting the slider's value events
    a11y.py press-and-watch NAME S   presses a button through its action interface, then prints
                                     each new description of the chart for S seconds

Prints `key=value` lines for the calling script; exits 1 with a line on stderr when the program
or a control is not found.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP = "rsneuron"
CONTROLS = [  # role, name
    ("push button", "Start"),
    ("push button", "Stop"),
    ("push button", "Exit"),
    ("check box", "Fixed X-Axis"),
    ("slider", "Input Current"),
    ("chart", "Membrane potential and input current"),
]


def die(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        for app in desktop:
            if app is not None and app.name == APP:
                return app
        time.sleep(0.1)
    die(f"no application named {APP!r} on the accessibility bus")


def control(app, role, name):
    found = pyatspi.findDescendant(app, lambda n: n.getRoleName() == role and n.name == name)
    if found is None:
        die(f"no {role} named {name!r} in the tree")
    return found


def pump(seconds):
    """Lets the events that arrive in `seconds` reach their listeners."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def counting(event_type):
    seen = []
    pyatspi.Registry.registerEventListener(seen.append, event_type)
    return seen


def slider_lines(slider):
    value = slider.queryValue()
    print(f"value={value.currentValue!r}")
    print(f"minimum={value.minimumValue!r}")
    print(f"maximum={value.maximumValue!r}")
    print(f"step={value.minimumIncrement!r}")
    print(f"text={slider.description}")
    print(f"children={slider.childCount}")


def main(argv):
    if not argv:
        die(__doc__)
    app = application()
    command = argv[0]
    slider = control(app, "slider", "Input Current")
    if command == "tree":
        for role, name in CONTROLS:
            control(app, role, name)
            print(f"found={role}:{name}")
        slider_lines(slider)
        print(f"chart={control(app, 'chart', CONTROLS[-1][1]).description}")
    elif command == "set-value":
        events = counting("object:property-change:accessible-value")
        slider.queryValue().currentValue = float(argv[1])
        pump(1.0)
        print(f"events={len(events)}")
        slider_lines(slider)
    elif command == "keys":
        events = counting("object:property-change:accessible-value")
        for key in argv[1:]:
            subprocess.run(["xdotool", "key", key], check=True)
            pump(0.1)
        pump(1.0)
        print(f"events={len(events)}")
        slider_lines(slider)
    elif command == "press-and-watch":
        chart = control(app, "chart", CONTROLS[-1][1])
        events = counting("object:property-change:accessible-description")
        button = control(app, "push button", argv[1]).queryAction()
        names = [button.getName(i) for i in range(button.nActions)]
        if "Press" not in names:
            die(f"the button {argv[1]!r} has no Press action, only {names}")
        button.doAction(names.index("Press"))
        seconds = float(argv[2])
        start = time.monotonic()
        last = None
        while time.monotonic() - start < seconds:
            pump(0.1)
            description = chart.description
            if description != last:
                print(f"description={time.monotonic() - start:.2f} {description}")
                last = description
        print(f"description_events={len(events)}")
    else:
        die(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
