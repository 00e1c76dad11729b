import { describe, expect, it, vi } from 'vitest';
import { connection } from '../../src/main/connection';
import { editState, isDirty } from '../../src/main/preset/editState';
import { withPresetName } from '../../src/main/preset/presetImage';
import { backupStamp, manifestSlot, manifestText, safeFileName, type ManifestSlot } from '../../src/main/manager/backupFiles';
import { backupAllSlots, refreshBackupList, type BackupEntry } from '../../src/main/manager/backups';
import { cancelRestore, openRestoreModal, restoreAll, restoreSelected, restoreState } from '../../src/main/manager/restoreDialog';
import { disconnectPedal } from '../../src/main/pedal/connect';
import { runningLongJobs } from '../../src/main/longJobs';
import { connected, sound, useLibraryPage } from './libraryFixture';
import { el, logLines } from '../support';
import { startupSteps } from '../../src/main/startup';

const page = useLibraryPage();

describe('file names', () => {
  it.each([
    ['', 'preset'],
    ['WHAT?', 'WHAT'],
    ['MY LEAD 2', 'MY_LEAD_2'],
    ['  LEAD', '__LEAD'],
    ['LEAD _ _', 'LEAD'],
    ['A?B', 'A_B'],
    ['#$%', 'preset'],
    ['../x/y', 'xy'],
    ['Hi!-ok', 'Hi!-ok'],
    ['\u00b7\u00b7N\u00b7', 'N'],
  ])('%j gives %j', (name, safe) => {
    expect(safeFileName(name)).toBe(safe);
  });

  it('slot files carry the three-digit slot; the stamp is local time', () => {
    expect(manifestSlot(0, new Array(256).fill(0)).file).toBe('slot000_preset.vps');
    expect(manifestSlot(7, withPresetName(new Array(256).fill(0), 'LEAD 2')).file).toBe('slot007_LEAD_2.vps');
    expect(backupStamp(new Date(2026, 2, 4, 5, 6, 7))).toBe('20260304_050607');
  });
});

describe('manifest text', () => {
  const slots = [
    { slot: 0, name: '', color: 0, file: 'slot000_preset.vps' },
    { slot: 1, name: 'A "Q" \\ \u00b7', color: 65535, file: 'slot001_A_Q.vps' },
  ];

  it('without device information', () => {
    expect(manifestText(1772600767000, null, slots)).toBe(
      [
        '{',
        '  "created_ms": 1772600767000,',
        '  "device": null,',
        '  "slots": [',
        '    {',
        '      "slot": 0,',
        '      "name": "",',
        '      "color": 0,',
        '      "file": "slot000_preset.vps"',
        '    },',
        '    {',
        '      "slot": 1,',
        '      "name": "A \\"Q\\" \\\\ \u00b7",',
        '      "color": 65535,',
        '      "file": "slot001_A_Q.vps"',
        '    }',
        '  ]',
        '}',
      ].join('\n'),
    );
  });

  it('with device information, its members in the order the pedal gives them', () => {
    const device = {
      axi_canary_trips: 8,
      capture_anomalies: 7,
      product_id: 6,
      build_flags: 5,
      fw_patch: 4,
      fw_minor: 3,
      fw_major: 2,
      protocol_version: 1,
    };
    expect(manifestText(5, device, [])).toBe(
      [
        '{',
        '  "created_ms": 5,',
        '  "device": {',
        '    "protocol_version": 1,',
        '    "fw_major": 2,',
        '    "fw_minor": 3,',
        '    "fw_patch": 4,',
        '    "build_flags": 5,',
        '    "product_id": 6,',
        '    "capture_anomalies": 7,',
        '    "axi_canary_trips": 8',
        '  },',
        '  "slots": []',
        '}',
      ].join('\n'),
    );
  });
});

describe('backup all slots', () => {
  function saved(): { stamp: string; files: Array<{ file_name: string; vps: number[] }>; manifest: string } | undefined {
    return page.bridge.calls.find((c) => c.command === 'backup_save_all')?.args as never;
  }

  it('names the folder the back end made when the stamp was already taken; runs as a long job until saved', async () => {
    connected();
    vi.setSystemTime(new Date(2026, 2, 4, 5, 6, 7));
    let jobsWhileSaving: string[] = [];
    page.bridge.answers.set('backup_save_all', async () => {
      jobsWhileSaving = runningLongJobs();
      return '/lib/backups/20260304_050607-2';
    });
    page.bridge.answers.set('backup_list', async () => []);
    const run = backupAllSlots();
    await vi.runAllTimersAsync();
    await run;
    expect(el('backup-status').textContent).toBe('OK \u2192 20260304_050607-2');
    expect(jobsWhileSaving).toEqual(['backup']);
    expect(runningLongJobs()).toEqual([]);
  });

  it('pauses both streams, reads every slot, saves once and resumes the streams', async () => {
    connected();
    connection.deviceInfo = null;
    vi.setSystemTime(new Date(2026, 2, 4, 5, 6, 7));
    page.bridge.answers.set('backup_save_all', async () => '/lib/backups/20260304_050607');
    page.bridge.answers.set('backup_list', async () => []);
    const run = backupAllSlots();
    await vi.runAllTimersAsync();
    await run;
    const args = saved()!;
    expect(args.stamp).toBe('20260304_050607');
    expect(args.files[5]).toEqual({ file_name: 'slot005_LEAD.vps', vps: page.bridge.slots[5] });
    expect(JSON.parse(args.manifest).slots[127]).toEqual({ slot: 127, name: 'S127', color: 127, file: 'slot127_S127.vps' });
    expect(el('backup-status').textContent).toBe('OK \u2192 20260304_050607');
    const streams = page.bridge.calls.filter((c) => c.command === 'stream_subscribe').map((c) => c.args);
    expect(streams).toEqual([
      { streamId: 0, enable: false, rateDiv: 0 },
      { streamId: 2, enable: false, rateDiv: 0 },
      { streamId: 0, enable: true, rateDiv: 0 },
      { streamId: 2, enable: true, rateDiv: 0 },
    ]);
  });

  it('a slot that fails three reads stops the backup, saves nothing and resumes the streams', async () => {
    connected();
    page.bridge.failing.add(64);
    const run = backupAllSlots();
    await vi.runAllTimersAsync();
    await run;
    expect(page.bridge.calls.filter((c) => (c.args as { slot?: number })?.slot === 64).length).toBe(3);
    expect(saved()).toBeUndefined();
    expect(el('backup-status').textContent).toBe('failed: timeout');
    expect(logLines()).toContain('backup failed: timeout');
    expect(page.bridge.commands().slice(-2)).toEqual(['stream_subscribe', 'stream_subscribe']);
    expect((page.bridge.calls.at(-1)!.args as { enable: boolean }).enable).toBe(true);
  });
});

describe('reads and writes asked ahead', () => {
  it('a slot whose first read fails is read again and still lands in its place', async () => {
    connected();
    const read = page.bridge.answers.get('preset_read')!;
    let failedOnce = false;
    page.bridge.answers.set('preset_read', () => {
      const { slot } = page.bridge.args<{ slot: number }>();
      if (slot === 10 && !failedOnce) {
        failedOnce = true;
        return Promise.reject('timeout');
      }
      return read();
    });
    page.bridge.answers.set('backup_save_all', async () => '/lib/backups/x');
    page.bridge.answers.set('backup_list', async () => []);
    const run = backupAllSlots();
    await vi.runAllTimersAsync();
    await run;
    const reads = page.bridge.calls.filter((c) => c.command === 'preset_read').map((c) => (c.args as { slot: number }).slot);
    expect(reads.filter((slot) => slot === 10)).toHaveLength(2);
    expect(reads).toHaveLength(129);
    const files = (
      page.bridge.calls.find((c) => c.command === 'backup_save_all')!.args as { files: Array<{ file_name: string }> }
    ).files;
    expect(files.map((f) => f.file_name.slice(0, 7))).toEqual(
      Array.from({ length: 128 }, (_, n) => `slot${String(n).padStart(3, '0')}`),
    );
  });
});

describe('restore', () => {
  const BAD = 'bad';

  function backupOf(manifest: string, dir = '20260304_050607'): BackupEntry {
    return { dir_name: dir, path: `/lib/backups/${dir}`, manifest, modified_ms: 0 };
  }

  function fullManifest(): { rows: ManifestSlot[]; files: Array<{ file_name: string; vps: number[] }> } {
    const rows = Array.from({ length: 128 }, (_, n) => manifestSlot(n, sound(`R${n}`, n)));
    return { rows, files: rows.map((r, n) => ({ file_name: r.file, vps: sound(`R${n}`, n) })) };
  }

  async function open(manifest: string, files: Array<{ file_name: string; vps: number[] }>): Promise<void> {
    page.bridge.answers.set('backup_read', async () => files);
    await openRestoreModal(backupOf(manifest));
  }

  async function pressRestoreAllTwice(): Promise<void> {
    await restoreAll();
    expect(el('restore-all').textContent).toBe('Press again to overwrite ALL 128 slots');
    const run = restoreAll();
    await vi.runAllTimersAsync();
    await run;
  }

  it('counts missing files as failed and writes the rest', async () => {
    const { rows, files } = fullManifest();
    const kept = files.filter((f) => f.file_name !== rows[3]!.file && f.file_name !== rows[90]!.file);
    await open(JSON.stringify({ created_ms: 0, device: null, slots: rows }), kept);
    const missing = el('restore-list').querySelectorAll('tr')[3]!;
    expect(missing.textContent).toBe('003R3 (file missing)');
    expect(missing.style.opacity).toBe('0.4');
    await pressRestoreAllTwice();
    expect(el('restore-status').textContent).toBe('Done: 126 restored, 2 failed');
    expect(logLines()[0]).toBe('RESTORE ALL: 126 OK, 2 failed');
    expect(el('restore-cancel').textContent).toBe('Close');
    expect(page.bridge.slots[4]).toEqual(sound('R4', 4));
    expect(page.bridge.slots[3]).toEqual(sound('S3', 3));
  });

  it('a write that fails is counted at its slot; every other row is written exactly once, in order', async () => {
    const { rows, files } = fullManifest();
    await open(JSON.stringify({ created_ms: 0, device: null, slots: rows }), files);
    page.bridge.failing.add(40);
    await pressRestoreAllTwice();
    expect(el('restore-status').textContent).toBe('Done: 127 restored, 1 failed');
    expect(logLines()).toContain('restore failed (slot 40): write refused');
    const writes = page.bridge.calls.filter((c) => c.command === 'preset_write').map((c) => (c.args as { slot: number }).slot);
    expect(writes).toEqual([...Array(128).keys()]);
    // Each slot's name is read again after its own write.
    const order = page.bridge.calls.map((c) => `${c.command} ${(c.args as { slot?: number })?.slot}`);
    for (const slot of [0, 41, 127]) {
      expect(order.indexOf(`preset_meta_read ${slot}`)).toBeGreaterThan(order.indexOf(`preset_write ${slot}`));
    }
  });

  it('a slot that was empty in the backup is left as it is, never written as zeros', async () => {
    const { rows, files } = fullManifest();
    const empty = new Array<number>(256).fill(0);
    for (const n of [120, 127]) {
      rows[n] = manifestSlot(n, empty);
      files[n] = { file_name: rows[n]!.file, vps: empty };
    }
    // A sound without a name is a sound, not an empty slot.
    const unnamed = sound('', 64);
    rows[64] = manifestSlot(64, unnamed);
    files[64] = { file_name: rows[64]!.file, vps: unnamed };
    await open(JSON.stringify({ created_ms: 0, device: null, slots: rows }), files);
    expect(el('restore-list').querySelectorAll('tr')[64]!.textContent).toBe('064(unnamed)');
    const shown = el('restore-list').querySelectorAll('tr')[120]!;
    expect(shown.textContent).toBe('120(empty)');
    shown.click();
    expect(restoreState.restorePick).toBeNull();
    await pressRestoreAllTwice();
    expect(el('restore-status').textContent).toBe('Done: 126 restored, 2 empty in the backup, left as they are');
    const written = page.bridge.calls.filter((c) => c.command === 'preset_write').map((c) => (c.args as { slot: number }).slot);
    expect(written).toHaveLength(126);
    expect(written).not.toContain(120);
    expect(written).not.toContain(127);
    expect(page.bridge.slots[120]).toEqual(sound('S120', 120));
    expect(page.bridge.slots[64]).toEqual(unnamed);
  });

  it.each([
    ['Cancel', () => cancelRestore()],
    ['Disconnect', () => void disconnectPedal()],
  ])('%s stops Restore ALL after the slot on the wire and says how many were restored', async (stopper, stop) => {
    const { rows, files } = fullManifest();
    await open(JSON.stringify({ created_ms: 0, device: null, slots: rows }), files);
    page.bridge.answers.set('disconnect', async () => null);
    const write = page.bridge.answers.get('preset_write')!;
    let release = (): void => {};
    page.bridge.answers.set('preset_write', () => {
      const { slot, vps } = page.bridge.args<{ slot: number; vps: number[] }>();
      if (slot !== 5) return write();
      return new Promise((resolve) => {
        release = () => {
          page.bridge.slots[slot] = vps.slice();
          resolve(null);
        };
      });
    });
    await restoreAll();
    const run = restoreAll();
    await vi.advanceTimersByTimeAsync(0);
    expect(runningLongJobs()).toEqual(['restore']);
    const before = page.bridge.commands().length;
    stop();
    await vi.advanceTimersByTimeAsync(0);
    // Nothing waits behind the held write: the disconnect goes out at once, the streams untouched.
    expect(page.bridge.commands().slice(before)).toEqual(stopper === 'Disconnect' ? ['disconnect'] : []);
    release();
    await run;
    const writes = page.bridge.calls.filter((c) => c.command === 'preset_write').map((c) => (c.args as { slot: number }).slot);
    expect(writes).toEqual([0, 1, 2, 3, 4, 5]);
    expect(el('restore-status').textContent).toBe('Stopped: 6 restored');
    expect(el('restore-modal').hidden).toBe(false);
    expect(el('restore-cancel').textContent).toBe('Close');
    expect(runningLongJobs()).toEqual([]);
  });

  it('a click on the backdrop while Restore ALL runs changes nothing; once it ended, it closes the dialog', async () => {
    startupSteps()
      .find((step) => step.name === 'restore-dialog')!
      .run();
    const { rows, files } = fullManifest();
    await open(JSON.stringify({ created_ms: 0, device: null, slots: rows }), files);
    const write = page.bridge.answers.get('preset_write')!;
    let release = (): void => {};
    page.bridge.answers.set('preset_write', () => {
      if (page.bridge.args<{ slot: number }>().slot !== 5) return write();
      return new Promise((resolve) => (release = () => resolve(write())));
    });
    await restoreAll();
    const run = restoreAll();
    await vi.advanceTimersByTimeAsync(0);
    el('restore-modal').click();
    release();
    await run;
    expect(el('restore-status').textContent).toBe('Done: 128 restored');
    expect(el('restore-modal').hidden).toBe(false);
    el('restore-modal').click();
    expect(el('restore-modal').hidden).toBe(true);
  });

  it.each([
    ['slot 200', { slot: 200, name: 'X', color: 0, file: 'slot000_preset.vps' }],
    ['slot 1.5', { slot: 1.5, name: 'X', color: 0, file: 'slot000_preset.vps' }],
    ['slot as text', { slot: '7', name: 'X', color: 0, file: 'slot000_preset.vps' }],
    ['no file', { slot: 7, name: 'X', color: 0 }],
  ])('a row with %s is skipped and counted as failed', async (_what, row) => {
    const good = { slot: 2, name: 'G', color: 0, file: 'slot000_preset.vps' };
    const image = sound('G');
    await open(JSON.stringify({ slots: [good, row] }), [{ file_name: 'slot000_preset.vps', vps: image }]);
    expect(el('restore-list').querySelectorAll('tr').length).toBe(1);
    await pressRestoreAllTwice();
    expect(el('restore-status').textContent).toBe('Done: 1 restored, 1 failed');
    expect(page.bridge.calls.filter((c) => c.command === 'preset_write').map((c) => c.args)).toEqual([{ slot: 2, vps: image }]);
  });

  it.each([
    ['not JSON', '{"slots": ['],
    ['JSON without slots', '{"created_ms": 1}'],
  ])('a manifest that is %s opens empty and restores nothing', async (_what, text) => {
    await open(text, [{ file_name: 'slot000_preset.vps', vps: sound('G') }]);
    expect(el('restore-list').children.length).toBe(0);
    await pressRestoreAllTwice();
    expect(el('restore-status').textContent).toBe('Done: 0 restored');
    expect(page.bridge.commands()).not.toContain('preset_write');
  });

  it('a failed read shows its error and Restore ALL writes nothing', async () => {
    const { rows } = fullManifest();
    page.bridge.answers.set('backup_read', async () => {
      throw 'bad dir name: "x"';
    });
    await openRestoreModal(backupOf(JSON.stringify({ slots: rows })));
    expect(el('restore-status').textContent).toBe('read failed: bad dir name: "x"');
    await pressRestoreAllTwice();
    expect(el('restore-status').textContent).toBe('Done: 0 restored, 128 failed');
    expect(page.bridge.commands()).not.toContain('preset_write');
  });

  it('one slot: pick, label, write, names with markup as text', async () => {
    const row = { slot: 12, name: '<b>LEAD</b>', color: 0xf800, file: 'slot012_bLEADb.vps' };
    await open(JSON.stringify({ slots: [row] }), [{ file_name: row.file, vps: sound('LEAD') }]);
    expect(el<HTMLButtonElement>('restore-write').disabled).toBe(true);
    el('restore-list').querySelector('tr')!.click();
    expect(el('restore-confirm-label').textContent).toBe('Restore to slot 12 \u201c<b>LEAD</b>\u201d:');
    expect(el('restore-list').querySelector('b')).toBeNull();
    await restoreSelected();
    expect(page.bridge.slots[12]).toEqual(sound('LEAD'));
    expect(el('restore-status').textContent).toBe('Restored slot 12 \u201c<b>LEAD</b>\u201d');
    expect(page.bridge.commands().slice(-2)).toEqual(['preset_write', 'preset_meta_read']);
    expect(restoreState.restorePick).toEqual(row);
  });

  it.each([
    ['the slot being edited: its restored sound becomes the clean baseline', 12, 'LEAD', true],
    ['another slot: the edited sound keeps its baseline', 13, 'EDITED', false],
  ])('restoring %s', async (_, editing, baseline, dirty) => {
    const row = { slot: 12, name: 'LEAD', color: 0, file: 'slot012_LEAD.vps' };
    await open(JSON.stringify({ slots: [row] }), [{ file_name: row.file, vps: sound('LEAD') }]);
    connected(sound('EDITED'));
    editState.editingSlot = editing;
    el('restore-list').querySelector('tr')!.click();
    await restoreSelected();
    expect(editState.baselineImage).toEqual(sound(baseline));
    expect(isDirty()).toBe(dirty);
  });

  it('a single restore the pedal refuses says why in the dialog', async () => {
    const row = { slot: 12, name: 'LEAD', color: 0, file: 'slot012_LEAD.vps' };
    await open(JSON.stringify({ slots: [row] }), [{ file_name: row.file, vps: sound('LEAD') }]);
    el('restore-list').querySelector('tr')!.click();
    page.bridge.failing.add(12);
    await restoreSelected();
    expect(el('restore-status').textContent).toBe('Restore to slot 12 failed: write refused');
    expect(logLines()[0]).toBe('restore failed (slot 12): write refused');
  });

  it('the backup list shows slot counts; each Delete… is armed on its own', async () => {
    const { rows } = fullManifest();
    page.bridge.answers.set('backup_list', async () => [backupOf(JSON.stringify({ slots: rows }), 'A'), backupOf(BAD, 'B')]);
    page.bridge.answers.set('backup_delete', async () => null);
    await refreshBackupList();
    const list = el('backup-list');
    expect(Array.from(list.querySelectorAll('tr')).map((r) => r.cells[1]!.textContent)).toEqual(['128 slots', '0 slots']);
    const dels = list.querySelectorAll<HTMLButtonElement>('.backup-del');
    dels[0]!.click();
    expect([dels[0]!.textContent, dels[1]!.textContent]).toEqual(['Press again to delete', 'Delete\u2026']);
    dels[1]!.click();
    expect(page.bridge.commands()).not.toContain('backup_delete');
    dels[0]!.click();
    await vi.runAllTimersAsync();
    expect(page.bridge.calls.find((c) => c.command === 'backup_delete')?.args).toEqual({ dirName: 'A' });
    expect(list.querySelector<HTMLButtonElement>('.lib-load')!.disabled).toBe(true);
  });
});
