import { beforeEach, describe, expect, it } from 'vitest';
import { bufferMeta, currentImage, editState, isDirty } from '../../src/main/preset/editState';
import { NAME_LEN, NAME_OFFSET, withPresetName } from '../../src/main/preset/presetImage';
import { image, resetEditor } from '../editor/linkFixture';

beforeEach(resetEditor);

const named = (name: string, pad = 0) => {
  const img = withPresetName(image(), name);
  for (let i = name.length; i < NAME_LEN; i++) img[NAME_OFFSET + i] = pad;
  return img;
};

describe('the unsaved mark', () => {
  it.each([
    ['no buffer, a pending name', null, named('BASS'), 'LEAD', false],
    ['no baseline, a pending name', named('BASS'), null, 'LEAD', false],
    ['a pending name equal to the stored one', named('BASS'), named('BASS'), 'BASS', false],
    ['the same name padded with spaces in the buffer', named('BASS', 32), named('BASS', 32), 'BASS', true],
    ['an empty pending name over a stored name', named('BASS'), named('BASS'), '', true],
    ['an empty pending name over an empty name', named(''), named(''), '', false],
    ['a changed byte, no pending name', named('BASS').map((b, i) => (i === 3 ? b + 1 : b)), named('BASS'), null, true],
  ])('%s', (_, buffer, base, pending, dirty) => {
    editState.editBuffer = buffer;
    editState.baselineImage = base;
    editState.pendingName = pending;
    expect(isDirty()).toBe(dirty);
  });
});

describe('copies', () => {
  it('currentImage writes the pending name into a copy; bufferMeta copies the baseline', () => {
    editState.editBuffer = named('BASS');
    editState.baselineImage = named('BASS');
    editState.pendingName = '';
    editState.loadedLibraryFile = 'bass.vps';
    const img = currentImage()!;
    expect(img.slice(NAME_OFFSET, NAME_OFFSET + NAME_LEN)).toEqual(new Array(NAME_LEN).fill(0));
    img[0] = 200;
    expect(editState.editBuffer[0]).not.toBe(200);
    const meta = bufferMeta();
    expect(meta).toEqual({ libFile: 'bass.vps', name: '', base: named('BASS'), baseUnverified: false });
    meta.base![0] = 200;
    expect(editState.baselineImage[0]).not.toBe(200);
  });
});
