import { describe, expect, it } from 'vitest';
import { generateWaveData, waveDataModuleText } from '../../src/mirror/generate/waveDataModule';
import { packWaveData, unpackWaveData } from '../../src/mirror/waveDataCodec';
import { WAVE_DATA_PACKED } from '../../src/mirror/waveDataPacked';
import checkedIn from '../../src/mirror/waveDataPacked.ts?raw';

const plain = (data: ReturnType<typeof unpackWaveData>) => ({
  basic: data.basic,
  morph: data.morph.map((frames) => frames.map((f) => Array.from(f))),
  samples: data.samples.map((s) => ({ length: s.length, pos: Array.from(s.pos), neg: Array.from(s.neg) })),
});

describe('packed wave data', () => {
  const generated = generateWaveData();

  it('is what the generator makes now (run `npm run generate:waves` after changing it)', () => {
    expect(checkedIn).toBe(waveDataModuleText(generated));
  });

  it('unpacks to exactly the generated tables', () => {
    expect(plain(unpackWaveData(WAVE_DATA_PACKED))).toEqual(generated);
  });

  it('survives values at both ends of every range, where the differences wrap', () => {
    const extremes = {
      basic: Array.from({ length: 20 }, (_, i) => Array.from({ length: 256 }, (_, k) => ((k + i) % 2 ? 1 : -1))),
      morph: Array.from({ length: 30 }, (_, t) =>
        Array.from({ length: 64 }, (_, f) => Array.from({ length: 128 }, (_, k) => ((k + f + t) % 3) * 127 - 127)),
      ),
      samples: Array.from({ length: 30 }, (_, i) => ({
        length: 172032 - i,
        pos: Array.from({ length: 128 }, (_, m) => (m % 2) * 71),
        neg: Array.from({ length: 128 }, (_, m) => (m % 2) * -73 + 0),
      })),
    };
    expect(plain(unpackWaveData(packWaveData(extremes)))).toEqual(extremes);
  });
});
