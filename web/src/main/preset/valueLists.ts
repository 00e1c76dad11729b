// Value names of the listed sound parameters: the value is the index.

export const FILTER_TYPES: readonly string[] = [
  'NO FILTER',
  'LPF 6dB',
  'LPF 12dB',
  'HPF 6dB',
  'HPF 12dB',
  'BPF 12dB',
  'M.LPF 12dB',
  'M.LPF 24dB',
  'FRMT LOW',
  'FRMT MID',
  'FRMT HIGH',
];

export const DIST_TYPES: readonly string[] = ['SOFT CLIP', 'HARD CLIP', 'BITCRUSH'];

export const MODULATION_TYPES: readonly string[] = ['FLANGER', 'CHORUS', 'VIBRATO'];

export const DELAY_TYPES: readonly string[] = ['DIGITAL', 'ANALOG', 'REVERSE'];

export const REVERB_TYPES: readonly string[] = ['WARM', 'LARGE', 'BRIGHT', 'SMALL', 'TINY'];

export const LFO_WAVES: readonly string[] = ['SINE', 'RAMP UP', 'RAMP DN', 'TRIANGLE', 'SQUARE', 'S&H', 'RANDOM'];

export const PLAY_MODES: readonly string[] = [
  'FWD LOOP',
  'FWD 1SHOT',
  'REV LOOP',
  'REV 1SHOT',
  'FWD-REV LOOP',
  'FWD-REV 1SHOT',
  'REV-FWD LOOP',
  'REV-FWD 1SHOT',
  'RND LOOP',
  'RND 1SHOT',
];

export const TRACKER_OCTAVES: readonly string[] = ['-2 OCT', '-1 OCT', '0', '+1 OCT', '+2 OCT'];

export const CHROM_LEVELS: readonly string[] = ['0%', '25%', '50%', '75%', '100%'];

export const OFF_ON: readonly string[] = ['OFF', 'ON'];

export const SYNC_DIVISIONS: readonly string[] = ['1/2', '1/4.', '1/4', '1/8.', '1/8', '1/16.', '1/16', '1/32'];

export const CLEAN_RT_MODES: readonly string[] = ['MIX', 'FTR', 'FX', 'TRU'];

export const TRACKER_WINDOWS: readonly string[] = ['FULL RANGE', 'GTR FAST', 'MONO BASS'];

/** The two names of the filter's CLIP byte (90). */
export const CLIP_MODES: readonly string[] = ['SOFT', 'HARD'];

const BUILT_IN_WAVE_NAMES: readonly string[] = [
  // 0-19: the basic single-cycle waves
  'SAWTOOTH',
  'SQUARE',
  'TRIANGLE',
  'SINE',
  'PULSE 25%',
  'PULSE 12.5%',
  'GAME1',
  'GAME2',
  'GAME3',
  'GAME4',
  'GAME5',
  'ORGAN1',
  'ORGAN2',
  'ORGAN3',
  'E.PIANO',
  'DULL SQUARE',
  'AH',
  'EH',
  'FRACTAL',
  'BIT NOISE',
  // 20-49: the morph tables
  'BASIC',
  'PWM',
  'FM',
  'QUANTIZE',
  'SAW 5TH',
  'BEAT SAW',
  'BEAT PULSE',
  'FEEDBACK',
  'FOLDING',
  'FILTER',
  'DIST FILTER',
  'ACID',
  'EVIL FILTER',
  'MAJOR',
  'CHORDS',
  'ORGAN',
  'BIT HARM',
  'METALIC',
  'AI',
  'TORNWICK',
  'JAW HARP',
  'DIDGERIDOO',
  'THROAT',
  'ROBO',
  'GAME ARP1',
  'GAME ARP2',
  'CRUSH',
  'NOISE ZOOM',
  'NOISE SH',
  'NOISE MIX',
  // 50-79: the built-in samples
  'PIANO',
  'E. PIANO R',
  'KALIMBA',
  'SITAR',
  'CHIME',
  'TUBULAR BELLS',
  'PIZZ STR',
  'TREM STR',
  'ANGKLUNG',
  'GLASS FRICTION',
  'BOWED VIBRA',
  'OCARINA',
  'BASSOON',
  'DIDGERIDOO',
  'TAPE VIOLIN',
  'TAPE CELLO',
  'TAPE STRINGS',
  'TAPE FLUTE',
  'TAPE WINDS',
  'TAPE CHOIR',
  'MELLOW',
  'FAEMI',
  'KICK 08',
  'RES NOISE',
  'DELAY OSC',
  'CHORD Q',
  'BOUND',
  'RANDOM MALLET',
  'BELLS',
  'SUIKINKUTSU',
];

const userSlots = (prefix: string): string[] => Array.from({ length: 10 }, (_, i) => `${prefix} ${i + 1}`);

/** The 100 waves by wave index: built-in waves, then the drive's ten user tables and ten user samples. */
export const WAVE_NAMES: readonly string[] = [...BUILT_IN_WAVE_NAMES, ...userSlots('USER WT'), ...userSlots('USER SMP')];

/** "1.SAWTOOTH" … "100.USER SMP 10": the numbers tell the two DIDGERIDOOs apart. */
export const WAVE_LABELS: readonly string[] = WAVE_NAMES.map((name, i) => `${i + 1}.${name}`);

export type WaveGroup = 'HARDSYNC' | 'MORPH' | 'SAMPLE';

/** Which of oscillator A's HARDSYNC, MORPH and PLAY controls a wave uses. */
export function waveGroup(index: number): WaveGroup {
  if (index <= 19) return 'HARDSYNC';
  if ((index >= 20 && index <= 49) || (index >= 80 && index <= 89)) return 'MORPH';
  return 'SAMPLE';
}
