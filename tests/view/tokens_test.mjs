// Links that last: the page's token kept per user and project in a file
// 0600 in a folder 0700, the same token and port after a restart, a new
// one with --new-token or a file others may read, and the link the page
// shows opening the same view in a new window, handed its token by the
// open page and never through the address.
// usage: node tokens_test.mjs GAUGEBENCH MODULE_DIR WORK_DIR
import fs from 'node:fs';
import path from 'node:path';
import { begin, finish, newPage, startView, stopView } from './harness.mjs';

const [bench, modules, work] = process.argv.slice(2);
const timeout = 15000;
const { results, check, browser, until } = await begin(work, timeout);

const tokens = path.join(work, 'runtime');
fs.mkdirSync(tokens, { mode: 0o700 });
const projects = ['one', 'two'].map((p) => path.join(work, p));
for (const p of projects) fs.mkdirSync(p);
const module = path.join(modules, 'thrustlamp.gau');
const start = (project, extra = []) => startView([bench], [module, ...extra], { tokens, cwd: project, seconds: 30 });
const kept = () => {
  const dir = path.join(tokens, 'gaugebench');
  return fs.readdirSync(dir).map((f) => {
    const file = path.join(dir, f);
    return { file, mode: fs.statSync(file).mode & 0o777, text: fs.readFileSync(file, 'utf8'), folder: fs.statSync(dir).mode & 0o777 };
  });
};

try {
  let server = await start(projects[0]);
  const first = { token: server.token, port: server.port };
  const files = kept();
  check(files.length === 1 && files[0].mode === 0o600 && files[0].folder === 0o700 && files[0].text.startsWith(first.token),
    `the token is kept in a file 0600 in a folder 0700 (${files.map((f) => `${path.basename(f.file)} ${f.mode.toString(8)} in ${f.folder.toString(8)}`)})`);

  const page = await newPage(browser, { width: 1280, height: 800 });
  await page.goto(server.url);
  await until(page, () => window.gaugeView.frames > 0);
  const link = await page.$eval('#view-link', (a) => a.href);
  check(!link.includes(first.token) && !page.url().includes(first.token), `neither the link nor the address holds the token (${link})`);

  // The link in a new window of the same browser: the same view, with the
  // token handed over by the open page, not put back in its address.
  const other = await newPage(browser, { width: 1280, height: 800 });
  await other.goto(link);
  const opened = await until(other, () => window.gaugeView.frames > 0 && window.gaugeView.state?.elements && document.getElementById('link').hidden);
  check(opened && !other.url().includes(first.token), `the link opens the same view in a new window (${other.url()})`);
  await other.close();

  // A restart in the same project: the same token on the same port, and
  // the open page goes on by itself.
  await stopView(server);
  await until(page, () => /lost|broke off/.test(window.gaugeView.link || ''));
  server = await start(projects[0]);
  check(server.token === first.token && server.port === first.port,
    `a restart keeps the token and the port (${server.port === first.port ? 'same port' : `${first.port} -> ${server.port}`}, ${server.token === first.token ? 'same token' : 'a new token'})`);
  const frames = await page.evaluate(() => window.gaugeView.messages);
  const back = await until(page, (n) => window.gaugeView.messages > n && !window.gaugeView.link, frames);
  const acted = back && await page.evaluate(() => window.gaugeView.act('update').then((r) => r.ok));
  check(back && acted, 'the page open before the restart goes on with it');

  // --new-token makes another; another project has its own.
  await stopView(server);
  server = await start(projects[0], ['--new-token']);
  const renewed = server.token;
  check(renewed !== first.token && kept().some((f) => f.text.startsWith(renewed)), '--new-token makes a new token, kept for the next start');
  await stopView(server);
  server = await start(projects[1]);
  check(server.token !== renewed && kept().length === 2, 'another project has a token of its own');
  await stopView(server);

  // A file others may read is not trusted: a new token, in a private file.
  const [mine] = kept().filter((f) => f.text.startsWith(renewed));
  fs.chmodSync(mine.file, 0o644);
  server = await start(projects[0]);
  const now = kept().find((f) => f.file === mine.file);
  check(server.token !== renewed && now.mode === 0o600 && now.text.startsWith(server.token),
    `a token file others may read is replaced by a new private one (${now.mode.toString(8)})`);
  await stopView(server);
  await page.close();
} catch (e) {
  check(false, `the test ran through: ${e.stack || e}`);
}
await finish(results, browser);
