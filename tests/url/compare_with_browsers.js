// The start page's URL against the URL Standard's own reading, by the URL
// parser of Node.js, as a browser reads the link "file://" + program folder +
// "ZVData/" + value. Usage: node compare_with_browsers.js posix|windows PROGRAM...
'use strict';
const { execFileSync } = require('child_process');
const assert = require('assert');

const [system, ...program] = process.argv.slice(2);

// Program folders, and the path each names, decoded, as a browser sees it.
const folders = {
  posix: [
    ['/srv/study/', '', '/srv/study/'],
    ['/srv/lab study #1 100% ?/', '', '/srv/lab study #1 100% ?/'],
    ['/srv/{x}|^`[]\\"<>/', '', '/srv/{x}|^`[]\\"<>/'],
    ['/srv/\u00dcbung \u03a9/', '', '/srv/\u00dcbung \u03a9/'],
    ['/srv/a/../b/./', '', '/srv/b/'],
    ['/', '', '/'],
  ],
  windows: [
    ['D:\\Study\\', '', '/D:/Study/'],
    ['D:\\Lab #1\\100% sure\\', '', '/D:/Lab #1/100% sure/'],
    ['D:\\labs/Pilot #1/', '', '/D:/labs/Pilot #1/'],
    ['D:\\a\\..\\b\\.\\', '', '/D:/b/'],
    ['D:\\', '', '/D:/'],
    ['\\\\LabServer\\studies\\Pilot\\', 'labserver', '/studies/Pilot/'],
    ['\\\\?\\D:\\Study\\', '', '/D:/Study/'],
    ['\\\\?\\UNC\\labserver\\studies\\Pilot\\', 'labserver', '/studies/Pilot/'],
  ],
}[system];

// Values as study authors write them, and as editors leave them.
const values = [
  'intro.htm', 'pages\\intro.htm', 'pages/intro.htm?lang=de#part2', 'intro.htm?lang=de', 'intro.htm#part2',
  'intro.htm ', 'intro.htm \t\r', '\x01intro.htm', 'in\ttro\n.htm', '#a#b', 'a#b#c', '100%.htm', '%zz%4',
  'my%20page.htm', 'my page.htm', 'x.htm?q=[ ]|^`{}\\\'"<>&a=/?#f [ ]|^`{}"<>#', '<b> "{|}^`.htm',
  '%2e%2e/x.htm', '%2E./y.htm', 'pages/%2e/z.htm', './intro.htm', 'pages/./../intro.htm', '../shared/intro.htm',
  '../../../../../../x.htm', 'pages/.', 'pages/..', 'a//b.htm', '\\x.htm', 'C:/../x.htm', '\u00c4rger.htm',
  '\u8868\u30bd.htm?\u00e4#\u00e4', '\ud83d\ude00.htm', 'a\x7fb.htm', '$(x);y&\'z\'=1,2.htm', '', '   ',
];

const hex = (text) => Buffer.from(text, 'utf8').toString('hex');
const input = folders.flatMap(([folder]) => values.map((value) => `${hex(folder)} x${hex(value)}\n`)).join('');
const urls = execFileSync(program[0], program.slice(1), { input }).toString('utf8').split(/\r?\n/);

let failures = 0;
const check = (what, fn) => {
  try {
    fn();
  } catch (error) {
    failures++;
    console.log(`${what}\n  ${error.message.split('\n').join('\n  ')}`);
  }
};
folders.forEach(([folder, host, path], f) => {
  const dataFolder = urls[f * values.length + values.indexOf('')];
  check(`folder ${JSON.stringify(folder)}`, () => {
    const parsed = new URL(dataFolder);
    assert.strictEqual(parsed.host, host);
    assert.strictEqual(decodeURIComponent(parsed.pathname), path + 'ZVData/');
  });
  values.forEach((value, v) => {
    const url = urls[f * values.length + v];
    // A browser reads the link without the blanks before it.
    const expected = new URL(dataFolder + value.replace(/^[\x00-\x20]+/, '')).href;
    check(`folder ${JSON.stringify(folder)}, value ${JSON.stringify(value)}`, () => {
      assert.strictEqual(url, expected);
    });
  });
});
console.log(`${folders.length * values.length} URLs compared, ${failures} differ`);
process.exit(failures ? 1 : 0);
