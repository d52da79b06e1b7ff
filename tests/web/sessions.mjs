// Many sessions in one tab, for the page's test and its bench: open a new
// file, wait for the main menu, 3 Enter, wait for the end, "Start again".
// The saves' downloads are the caller's to deny.
export function runSessions(page, count) {
  return page.evaluate(async (n) => {
    const until = (ok) => new Promise((resolve) => {
      const look = () => (ok() ? resolve() : setTimeout(look, 0));
      look();
    });
    const press = (key, code) => document.dispatchEvent(
      new KeyboardEvent('keydown', {key, code, bubbles: true, cancelable: true}));
    for (let i = 0; i < n; i++) {
      window.tnvedit.open('TNV_DATA.DAT', null);
      await until(() => window.tnvedit.cursor().row === 9 && window.tnvedit.cursor().column === 33);
      press('3', 'Digit3');
      press('Enter', 'Enter');
      await until(() => window.tnvedit.state() === 'ended');
      document.getElementById('again').click();
    }
  }, count);
}

// The tab's memory after a collection: the JS heap in use (bytes), and the
// WebAssembly memories alive (how many, and their bytes).
export async function tabMemory(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('HeapProfiler.collectGarbage');
  const {usedSize} = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  const found = await page.queryObjects(
    await page.evaluateHandle(() => WebAssembly.Memory.prototype));
  const [memories, memoryBytes] = await page.evaluate(
    (list) => [list.length, list.reduce((sum, memory) => sum + memory.buffer.byteLength, 0)], found);
  return {heap: usedSize, memories, memoryBytes};
}
