// The page's English wording, one text per key. Keys are "area.name"; a name
// ending in "title" is a tooltip, one ending in "ph" a placeholder. "{name}"
// marks are filled by translate(). Typographic characters are part of the text.
export const DICTIONARY: Readonly<Record<string, string>> = Object.freeze({
  // nav
  'nav.edit.title': 'Sound editing',
  'nav.library.title': 'Preset management — device slots, local library, backups',
  'nav.storage.title': 'User tables & samples (the pedal mounts as a USB drive)',
  'nav.firmware.title': 'Firmware update',
  'nav.site.title': 'Open tornwick.com in your browser',

  // hdr
  'hdr.chip.title': 'Preset color',
  'hdr.name.title': 'Preset name — written to the slot when you save',
  'hdr.setdef.title':
    'Reset the current sound to the default patch — same as SET DEFAULT on the pedal (nothing is saved to a slot)',
  'hdr.slot.title': "Slot number you're editing (— until a preset is recalled)",
  'hdr.dirty': '● unsaved',
  'hdr.overwrite.title': "Save over the slot you're editing",
  'hdr.slot.lib.title': "Loaded from the library: {file} — not a slot's contents",
  'hdr.overwrite.lib.title': 'Save over the library file you loaded: {file}',
  'hdr.saveas.title': 'Choose a slot and save',
  'hdr.diag.title':
    'Pedal self-check detected anomalies (capture={cap}, canary={can}). Please report this — the details help fix a rare firmware issue.',

  // conn
  'conn.disconnected': 'disconnected',
  'conn.connected': 'connected',
  'conn.device_closed': 'disconnected (device closed)',
  'conn.connect_failed': 'connect failed',
  'conn.storage_mode': 'storage mode ({mount})',
  'conn.storage_switching': 'switching to storage mode…',
  'conn.storage_eject_wait': 'ejected — waiting for the pedal to reconnect…',
  'conn.storage_mount_missing': "drive didn't mount — check the pedal screen",
  'conn.ejected_poweroff': 'ejected — unplug USB, then power the pedal with the power supply only',

  // edit
  'edit.offline': 'Press Connect to sync with your VESPARO.',
  'edit.offline_reason': "The pedal's sound could not be read: {err}",
  'edit.unread_retrying':
    'The pedal changed preset, but its sound could not be read ({err}). Trying again… Until it is read, the sound shown is the previous one and nothing is saved from it.',
  'edit.unread':
    "The pedal changed preset, but its sound could not be read ({err}). The sound shown is the previous one; nothing is saved from it until the pedal's sound is read (recall a preset, or Disconnect and Connect).",
  'edit.unconfirmed':
    "The pedal did not confirm a change, and its sound could not be read ({err}). The sound shown may not be the pedal's; nothing is written or saved from it until the pedal's sound is read.",
  'edit.storage_note': 'Storage mode — the pedal is mounted as a USB drive. Eject to reconnect and edit.',
  'edit.standby': 'BYPASS — step on a footswitch, or click a preset in FOOTSWITCH BANKS above, to turn it on and start editing.',
  'edit.sample_note': 'Sample editing on the pedal — this screen is paused. Your sound comes back automatically when you finish.',
  'edit.scopefs.title': 'Fullscreen scope (double-click the scope also works; Esc to exit)',
  'edit.apply.title': 'Send all staged changes to the pedal',
  'edit.staged': '● {n} pending',
  'edit.knob.title': '{label} — drag or scroll (Shift: fine)',
  'edit.knob.center_suffix': ', double-click: center',
  'edit.pill.title': '{label} — click to toggle',
  'edit.value_line': 'value {v}',
  'edit.color.title': 'Click or drag to pick a color — white at the right end = random color',

  // util
  'util.byp_wet.title': 'While bypassed, OUT (wet) passes sound (THRU) or stays silent (MUTE)',
  'util.bank_sw.title': 'Footswitch pair pressed together to switch banks',
  'util.scope_mode.title': 'Waveform display mode on the pedal screen (and the scope above)',
  'util.a4.title': 'Reference pitch A4 — used by MIDI and tracker quantize',
  'util.jitter.title': 'Slightly detunes the oscillator pitch, like an analog synth',
  'util.micro.title': 'Temperament — equal, pure, and other tunings',
  'util.scale_key.title': 'Key used by non-equal temperaments',
  'util.local_midi.title': "Use this preset's own MIDI settings (the fields here) instead of the global ones",
  'util.in_ch.title': 'MIDI receive channel',
  'util.pb_range.title': 'MIDI pitch bend range',
  'util.out_ch.title': 'Channel for MIDI notes the pedal sends',
  'util.out_mode.title': 'Which MIDI notes to send — ALL: every detected note / ROOT: root notes only (no harmonics)',
  'util.enc_assign.title': 'Parameter this knob controls on the scope screen',
  'util.exp_assign.title': 'Parameter controlled by the expression pedal',
  'util.mw_assign.title': 'Parameter controlled by the MIDI mod wheel (CC1)',
  'util.assign_min.title': "Lower limit of the assigned parameter's range",
  'util.assign_max.title': "Upper limit of the assigned parameter's range",

  // learn
  'learn.btn.title': 'Then move a control on the pedal (or on screen) to assign it here',
  'learn.armed': 'Move a control on the pedal (or on screen)… Esc to cancel',
  'learn.no_cc': "“{label}” can't be assigned (no MIDI CC)",
  'learn.done': 'Assigned “{label}” — confirm with Apply',
  'learn.close.title': 'Close (Esc) — your changes are kept',

  // lib
  'lib.search.ph': 'Search',
  'lib.tolib.title': 'Copy the selected slot into the library (safe — read only)',
  'lib.toslot.title': 'Write the selected library preset into the selected slot (press again to confirm)',
  'lib.reveal.title': 'Open the library folder in Finder / Explorer',
  'lib.save.title': 'Save the current sound into the library as a .vps file',
  'lib.rename.title': 'Preset name (pedal character set, all caps — Rename applies it)',
  'lib.dup.title': 'Duplicate this .vps file',
  'lib.load.title': "Load into the pedal's current sound (not saved to a slot)",
  'lib.del.title': 'Delete this file (press again to confirm)',
  'lib.items': '{n} items',
  'lib.slots': '{n} slots',
  'lib.note.place': 'Write “{name}” into slot {n}',

  // bak
  'bak.all.title': 'Read all 128 slots and save a snapshot (safe — read only)',
  'bak.restore.title': 'Pick a slot and write it back to the pedal',
  'bak.del.title': 'Delete this backup from this computer (press again to confirm)',

  // info
  'info.empty': 'Select a slot or a library preset',
  'info.updated': 'updated {date}',

  // badge
  'badge.editing': 'EDITING',
  'badge.bank.title': 'Assigned to bank {bank}, {fs} switch',

  // hero
  'hero.connect_first': 'Connect to the pedal to switch from here',

  // sto
  'sto.idle.p':
    'User tables and samples are managed in storage mode. Switch the pedal to storage mode and the manager opens here automatically.',
  'sto.switch.title': 'Switch the pedal to storage mode (USB drive). Come back with Done, or from the pedal.',
  'sto.band.small': '(mounted — changes take effect after Done ejects the drive)',
  'sto.done.title': 'Eject the drive → the pedal rescans → reconnects automatically',
  'sto.tolib.title': "Copy the slot's .wav into the library (safe — read only)",
  'sto.toslot.title': 'Convert and place the library .wav into the slot — replaces the current one (press again to confirm)',
  'sto.del.title': "Delete the slot's .wav, leaving it empty (press again to confirm)",
  'sto.reveal.title': 'Put your .wav files in this folder, then Refresh',
  'sto.method.title':
    'How to convert non-wavetable audio — Auto: wavetables only / Slice 64: 64 equal slices / Pitch cycle: pitch-tracked single cycles',
  'sto.local.empty': '(empty — put .wav files here with Open folder, then Refresh)',
  'sto.rejected': 'rejected: {detail}',
  'sto.cant_import': "can't import: {note}",
  'sto.extra_files': 'extra files: {names} — the pedal may read the wrong one',
  'sto.note.place': 'Place “{name}” into {slot}',
  'sto.note.delete': 'Press again to delete {slot}',
  'sto.trimmed': '{slot}: the sample was longer than a slot holds; only its first {n} samples were placed',
  // what a pane says while its list is not in
  'sto.slots.reading': 'reading the slots…',
  'sto.local.listing': 'listing the folder…',
  'sto.local.listing_count': 'listing the folder… {n} of {total} files checked',
  'sto.local.copying': 'copying {n} dropped file(s) into this folder…',

  // busy
  'busy.placing': 'Placing into the slot… (convert → write; large samples take a few seconds)',
  'busy.fw_install': 'Placing the firmware image… (write + verify over USB — about a minute)',
  'storage.switch_ignored':
    'The pedal did not switch to storage mode; it is still connected. Check the pedal screen and try again.',
  'busy.storage_switch': 'Switching to storage mode… (the pedal re-plugs its USB; a few seconds)',
  'busy.eject': 'Ejecting…',
  'busy.eject_wait': 'Ejected — waiting for the pedal to switch back… (a few seconds)',
  'busy.connecting': 'Pedal found — connecting…',
  'busy.device_slow': 'Waiting for the pedal to respond… ({n})',
  'busy.write': 'writing',
  'busy.verify': 'verifying',
  'busy.update': 'Downloading update {v}… The app will restart when done.',

  // drop
  'drop.hint': 'Drop files to import into the library (.vps / .wav / .bin)',
  'drop.choose.msg': 'Import {n} WAV file(s) as…',
  'drop.unsupported': 'unsupported file type',
  'drop.canceled': 'canceled',
  'drop.sidecar': 'checksum file — imported together with its .bin',
  'drop.at_import': 'copied unchanged; on placing into a slot: {note}',
  'drop.busy': 'busy — drop ignored; try again after the current operation',

  // fw
  'fw.idle.p1':
    'Firmware updates run in USB-drive mode. The update tools appear here while the pedal is mounted as a drive (it is, right after you plug it in).',
  'fw.await': 'Ejected. Unplug USB, then power the pedal with the power supply only and wait for the update to finish.',
  'fw.current': 'pedal firmware: {v} (from last connect)',
  'fw.clear.title': 'Delete every .bin from Firmware/ — cancels the update (press again to confirm)',
  'fw.install.title': 'Check the selected .bin and place it on the pedal (press again to confirm)',
  'fw.eject.title':
    'Eject the drive. Then unplug USB and power the pedal with the power supply only — the update runs by itself.',
  'fw.device.empty': '(empty — no update is scheduled)',
  'fw.device.several':
    'The drive holds {n} firmware images; the pedal loads only one of them, and which is up to it. Clear… them and place the one you want.',
  'fw.local.empty': '(empty — put the released .bin here with Open folder, then Refresh)',
  'fw.local.reveal.title': 'Put the released .bin in this folder, then Refresh',
  'fw.invalid': 'invalid: {detail}',
  'fw.scheduled':
    'Ready. Press Eject, unplug USB, then power the pedal with the power supply only and wait. The screen shows UPDATING… — never cut power until the normal screen returns.',
  'fw.note.place': 'Place “{name}” into Firmware/',

  // upd
  'upd.title': 'New version {v} is available — click to download and restart',
  'upd.msg':
    'A new version {v} is available (you have {cur}). Update and restart now? Your current sound is safe — it lives on the pedal.',
  'upd.downloading': 'downloading',

  // confirm
  'confirm.delete': 'Press again to delete',
  'confirm.overwrite_slot': 'Press again to overwrite slot {n}',
  'confirm.replace': 'Press again to replace {label}',
  'confirm.overwrite_lib': 'Press again to overwrite {file}',
  'confirm.schedule_update': 'Press again to schedule the update',
  'confirm.delete_all': 'Press again to delete all',
  'confirm.restore_all': 'Press again to overwrite ALL 128 slots',

  // dlg
  'dlg.overwrite_slot': 'Overwrite slot {n}?',
  'dlg.overwrite_lib': 'Overwrite “{file}”?',
  'dlg.set_default': 'Reset the current sound to the default patch? (nothing is saved to a slot)',
  'dlg.connect_failed': "Couldn't connect to VESPARO.\n{err}",
  'dlg.hid_missing':
    "The pedal was ejected but didn't come back. Unplug the USB cable, power the pedal off and on, then plug it back in (it is detected automatically).",
  'dlg.fw_note':
    'VESPARO Librarian works with pedal firmware 1.1 or later. If your pedal has older firmware, download the latest firmware from the firmware update page and install it on the FIRMWARE page.',
  'dlg.storage_unsaved': 'You have unsaved edits. Switch to storage mode? The pedal drops them when it becomes a drive.',
  'dlg.switch_unsaved': 'You have unsaved edits. Switch to {n} “{name}”?',
  'dlg.bank_unsaved': 'You have unsaved edits. Switch to BANK {bank}? The sound turns off (bypass).',
  'dlg.switch_save_slot': 'Save & Switch overwrites slot {n} first.',
  'dlg.switch_save_lib': 'Save & Switch overwrites “{file}” first.',

  // picker
  'picker.saveas.title': 'Save As — choose a slot to overwrite',
  'picker.bank.title': 'Choose a preset for the highlighted switch',
  'picker.select': 'Click a row to select',
  'picker.tolib.title': 'Save to the local library as a .vps file instead — no slot is used, nothing is overwritten',
  'picker.owlib.title': 'Overwrite the library file this preset was loaded from',
  'picker.footer.overwrite': 'Overwrite slot {n} “{name}”:',
  'picker.audition.title':
    'Hear the selected preset now (engages it temporarily). Closing without Assign restores the previous state',
  'picker.auditioning': 'Auditioning slot {n} “{name}” — Assign to keep it, or close to go back',

  // restore
  'restore.pick': 'Pick a slot to restore — this overwrites that slot on the pedal',
  'restore.to': 'Restore to slot {n} “{name}”:',
  'restore.file_missing': ' (file missing)',
  'restore.done_one': 'Restored slot {n} “{name}”',
  'restore.done_all': 'Done: {ok} restored',
  'restore.done_failed': ', {n} failed',
  'restore.done_empty': ', {n} empty in the backup, left as they are',
  'restore.stopped': 'Stopped: {ok} restored',

  // closing the window while a long job runs
  'close.backup': 'Backup all slots is still running; closing now saves no backup.',
  'close.restore': 'Restore ALL is still running; closing now leaves the rest of the slots as they are.',
  'close.drive':
    'A write to the pedal’s drive is still running; the program finishes it before it ends, so that file is written whole.',
  'close.copy': 'A copy into the library on this computer is still running; closing now leaves that file out of the library.',
  'close.ask': 'Close the window anyway?',
  'close.ended': 'Nothing is running any more; closing now loses nothing. Close the window?',
  'close.now': 'Close',

  // bank
  'bank.current.title': 'Current bank',
  'bank.switch.title': 'Switch to this bank. The sound turns off (bypass) until you click a preset or step on a footswitch.',
  'bank.cell.title':
    'BANK {bank} / FS {fs} — click to switch to this bank and turn this footswitch on, same as on the pedal. Click again while on to bypass.',
  'bank.assign.title': 'Assign a preset to BANK {bank} / FS {fs} (saved to the pedal right away, the sound does not change)',
  'bank.bypass.title': 'Pedal is bypassed',

  // scopefs
  'scopefs.title': 'Click to exit',
});
