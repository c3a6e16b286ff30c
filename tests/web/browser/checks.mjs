// What the page's browser tests share besides Chromium: their arguments and their report.
import { resolve } from "node:path";

// The command line: the arguments that are not options, and the folder that --screenshots DIR
// names (null without it).
export function testArguments(args = process.argv.slice(2)) {
  const shotsAt = args.indexOf("--screenshots");
  return {
    positional: args.filter(
      (arg, i) => !arg.startsWith("--") && (shotsAt < 0 || i !== shotsAt + 1),
    ),
    shotsDir: shotsAt >= 0 ? resolve(args[shotsAt + 1]) : null,
  };
}

let failures = 0;

// One check: "ok" with its name when `problems` is empty, else "FAILED" and the problems.
export function check(name, problems) {
  if (problems.length === 0) {
    console.log(`ok: ${name}`);
  } else {
    failures += 1;
    console.error(`FAILED: ${name}: ${problems.join("; ")}`);
  }
}

// The end of a test: exit code 1 when a check failed, else `passed` said.
export function endChecks(passed) {
  if (failures > 0) {
    console.error(`${failures} checks failed`);
    process.exit(1);
  }
  console.log(passed);
}
