// The web player in a real browser (headless chromium, driven by puppeteer-core): the page that
// umc --web publishes, opened from disk, and build/web/index.html?game=URL from a static server
// on 127.0.0.1. Each plays the lighthouse walkthrough (the "> " lines of
// examples/lighthouse.check) and must show the text umi prints for the same lines from a pipe,
// with the typed lines echoed after their prompts; only the wrapping may differ, so the two
// are compared with each run of white space made one space. A position saved in one page is
// restored after the page is reloaded, and a damaged game file shows a readable message in
// #error. The screenshots land in the work folder.
//
// Environment (tests/web/run.sh sets it): UMVIR_BIN (the folder of umc and umi), UMVIR_SOURCE
// (the source tree, whose build/web holds the player), UMVIR_WORK (a scratch folder for the
// games, pages and screenshots), CHROMIUM (the browser to drive).
import {test, before, after} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import {pathToFileURL} from "node:url";
import puppeteer from "puppeteer-core";

const bin = process.env.UMVIR_BIN;
const source = process.env.UMVIR_SOURCE;
const work = process.env.UMVIR_WORK;
const chromium = process.env.CHROMIUM;
const player = path.join(source, "build", "web");
const timeout = 30000;

// The prompts after which the interpreter reads a line, as they open a line of its output.
function promptLength(text) {
  for (const prompt of [">", "Are you sure? (Y/N)", "Would you like to play again? (Y/N)"])
    if (text.startsWith(prompt)) return prompt.length;
  const file = /^File name\? \[[^\]\n]*\]/.exec(text);
  return file ? file[0].length : 0;
}

// umi's output from a pipe with each typed line put after the prompt that read it, as the page
// echoes it. Every typed line must find its prompt.
function withEcho(output, lines) {
  let shown = "";
  let rest = output;
  let next = 0;
  while (rest.length > 0) {
    const prompt = next < lines.length ? promptLength(rest) : 0;
    if (prompt > 0) {
      shown += rest.slice(0, prompt) + lines[next++] + "\n";
      rest = rest.slice(prompt);
      continue;
    }
    const end = rest.indexOf("\n");
    if (end < 0) {
      shown += rest;
      break;
    }
    shown += rest.slice(0, end + 1);
    rest = rest.slice(end + 1);
  }
  assert.equal(next, lines.length, "umi's output has a prompt for every typed line");
  return shown;
}

// The text with the wrapping taken out: the lines of a paragraph joined with one space, runs of
// spaces made one, blank lines (which the game prints, not the wrapping) kept.
const spaced = (text) =>
  text
    .replace(/[ \t]*\n[ \t]*/g, "\n")
    .split(/\n{2,}/)
    .map((paragraph) => paragraph.replace(/\s+/g, " ").trim())
    .join("\n\n")
    .trim();

// What umi prints in the work folder for the typed lines, from a pipe.
function umi(game, lines) {
  return execFileSync(path.join(bin, "umi"), [game], {
    cwd: work,
    input: lines.map((line) => line + "\n").join(""),
    encoding: "latin1",
  });
}

const walkthrough = fs
  .readFileSync(path.join(source, "examples", "lighthouse.check"), "latin1")
  .split("\n")
  .filter((line) => line.startsWith("> "))
  .map((line) => line.slice(2));

// A static server for the player and the games: /web/ is the built player, /games/ the work
// folder.
function serve() {
  const roots = {web: player, games: work};
  const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm"};
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const [, root, ...rest] = decodeURIComponent(url.pathname).split("/");
    const folder = roots[root];
    const file = folder && path.join(folder, ...rest);
    if (!file || !file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {"Content-Type": "text/plain"});
      response.end("not found");
      return;
    }
    response.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

let browser;
let profile;
let server;
let origin;

before(async () => {
  fs.rmSync(work, {recursive: true, force: true});
  fs.mkdirSync(work, {recursive: true});
  fs.copyFileSync(path.join(source, "examples", "lighthouse.s"), path.join(work, "lighthouse.s"));
  execFileSync(path.join(bin, "umc"), ["--web", "lighthouse"], {cwd: work});
  // Not a game file at all, and a game file cut short.
  fs.writeFileSync(path.join(work, "damaged"), "This is not a game file.\n");
  fs.writeFileSync(path.join(work, "cut"), fs.readFileSync(path.join(work, "lighthouse")).subarray(0, 100));
  server = await serve();
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "umvir-chromium-"));
  const flags = ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: false,  // the flags above say --headless themselves
    userDataDir: profile,
    args: flags,
    defaultViewport: {width: 1100, height: 900},
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (profile) fs.rmSync(profile, {recursive: true, force: true});
});

// A page of the browser with the messages of its scripts kept, for a failure to show.
async function open(url, viewport = {width: 1100, height: 900}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.messages = [];
  page.on("console", (message) => page.messages.push(`${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => page.messages.push(`page error: ${error.message}`));
  await page.goto(url, {waitUntil: "load"});
  return page;
}

const transcript = (page) => page.$eval("#transcript", (element) => element.textContent);
const errorShown = (page) => page.$eval("#error", (element) => (element.hidden ? "" : element.textContent));

// Waits until the core asks for a line (continuing past any MORE pause), or the game ends.
async function waitForLine(page) {
  for (;;) {
    const state = await page
      .waitForFunction(
        () => {
          if (!document.querySelector("#command").disabled) return "line";
          if (!document.querySelector("#more").hidden) return "more";
          if (!document.querySelector("#ended").hidden) return "ended";
          return false;
        },
        {timeout, polling: 50},
      )
      .then((handle) => handle.jsonValue())
      .catch(async (error) => {
        const seen = await page.evaluate(() => ({
          error: document.querySelector("#error").textContent,
          ended: !document.querySelector("#ended").hidden,
          end: document.querySelector("#transcript").textContent.slice(-300),
        }));
        throw new Error(`${error.message}\n${JSON.stringify(seen)}\n${page.messages.join("\n")}`);
      });
    if (state !== "more") return state;
    const pauses = await page.$eval("#more", (more) => Number(more.dataset.pauses));
    await page.keyboard.press("Space");
    // The pause is over once it is hidden, or once the next one has come.
    await page.waitForFunction(
      (before) => {
        const more = document.querySelector("#more");
        return more.hidden || Number(more.dataset.pauses) > before;
      },
      {timeout, polling: 20},
      pauses,
    );
  }
}

// Types each line at the core's request; returns what the page shows then.
async function play(page, lines) {
  for (const line of lines) {
    assert.equal(await waitForLine(page), "line", `the page asks for a line before "${line}"`);
    const before = (await transcript(page)).length;
    await page.type("#command", line);
    await page.keyboard.press("Enter");
    // The page disables the input and echoes the line when it is sent.
    await page.waitForFunction(
      (length) => document.querySelector("#transcript").textContent.length >= length,
      {timeout},
      before + line.length + 1,
    );
  }
  return transcript(page);
}

async function playsTheWalkthrough(url, screenshot, viewport) {
  const page = await open(url, viewport);
  const shown = await play(page, walkthrough);
  // The last answer ends the game.
  assert.equal(await waitForLine(page), "ended");
  await page.screenshot({path: path.join(work, screenshot)});
  assert.equal(spaced(await transcript(page)), spaced(withEcho(umi("lighthouse", walkthrough), walkthrough)));
  assert.equal(await errorShown(page), "");
  // No MORE text is left in the transcript: each pause is wiped once it is over.
  assert.doesNotMatch(await transcript(page), /MORE/);
  const pauses = await page.$eval("#more", (more) => Number(more.dataset.pauses || 0));
  await page.close();
  return pauses;
}

test("the published page opened from disk plays the walkthrough as umi does", async () => {
  const pauses = await playsTheWalkthrough(pathToFileURL(path.join(work, "lighthouse.html")).href, "published.png");
  assert.equal(pauses, 0, "a window this tall holds every turn's text");
});

test("the player given a game by ?game= plays the walkthrough as umi does, pausing at MORE", async () => {
  // A small window: the text of some turns fills more than a page, some pauses follow at once.
  const pauses = await playsTheWalkthrough(`${origin}/web/index.html?game=/games/lighthouse`, "served.png",
                                           {width: 400, height: 260});
  assert.ok(pauses >= 3, `the walkthrough paused at MORE (${pauses} times)`);
});

test("a position saved in the browser is restored after a reload; up recalls commands only", async () => {
  const url = `${origin}/web/index.html?game=/games/lighthouse`;
  const saving = ["take lantern", "save", "held"];
  const restoring = ["inventory", "restore", "held", "inventory"];
  // umi makes the same moves in the work folder, where its save file lands.
  const saved = umi("lighthouse", saving);
  const restored = umi("lighthouse", restoring);
  assert.match(restored, /You are carrying a small lantern/);

  const page = await open(url);
  assert.equal(spaced(await play(page, saving)), spaced(withEcho(saved, saving)));
  assert.equal(await waitForLine(page), "line");
  // The answer to the file-name question is not recalled; the command before it is.
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.$eval("#command", (input) => input.value), "save");
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.$eval("#command", (input) => input.value), "take lantern");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.$eval("#command", (input) => input.value), "");
  // The saved position is in the browser's storage, byte for byte what umi saved.
  const stored = await page.evaluate(() => localStorage.getItem("umvir:lighthouse:held"));
  assert.notEqual(stored, null, "the saved position is in the browser's storage");
  const file = fs.readFileSync(path.join(work, "held"));
  assert.ok(Buffer.from(stored, "latin1").equals(file),
            `the stored position (${stored.length} bytes) is the ${file.length} bytes that umi saved`);

  await page.reload({waitUntil: "load"});
  page.messages = [];
  assert.equal(spaced(await play(page, restoring)), spaced(withEcho(restored, restoring)));
  await page.screenshot({path: path.join(work, "restored.png")});
  assert.equal(await errorShown(page), "");
  await page.close();
});

test("a damaged game file shows a readable message in #error", async () => {
  for (const name of ["damaged", "cut"]) {
    // The message umi gives for the same file on standard error.
    let message = "";
    try {
      execFileSync(path.join(bin, "umi"), [name], {cwd: work, stdio: ["ignore", "ignore", "pipe"]});
    } catch (error) {
      message = error.stderr.toString().trim();
    }
    assert.notEqual(message, "", `umi refuses ${name}`);
    const page = await open(`${origin}/web/index.html?game=/games/${name}`);
    await page.waitForFunction(() => !document.querySelector("#error").hidden, {timeout});
    assert.match(await errorShown(page), new RegExp(message.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")));
    assert.equal(await page.$eval("#command", (input) => input.disabled), true);
    if (name === "damaged") await page.screenshot({path: path.join(work, "damaged.png")});
    await page.close();
  }
  // A game that cannot be fetched at all says so too.
  const page = await open(`${origin}/web/index.html?game=/games/nosuch`);
  await page.waitForFunction(() => !document.querySelector("#error").hidden, {timeout});
  assert.notEqual((await errorShown(page)).trim(), "");
  await page.close();
});
