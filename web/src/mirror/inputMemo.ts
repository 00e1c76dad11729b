// Remembers the inputs a drawing was last made from, so a per-frame path can
// skip the drawing and its blit when nothing it shows has changed.

export class InputMemo {
  private readonly last: Float64Array;
  private at = 0;
  private differs = false;
  private drawn = false;

  constructor(size: number) {
    this.last = new Float64Array(size);
  }

  /** Starts a new set of inputs; a memo that never drew counts as changed. */
  begin(): this {
    this.at = 0;
    this.differs = !this.drawn;
    return this;
  }

  put(v: number): this {
    if (!Object.is(this.last[this.at], v)) {
      this.last[this.at] = v;
      this.differs = true;
    }
    this.at++;
    return this;
  }

  /** True when any input differs from the last drawing's; the caller then draws. */
  changed(): boolean {
    this.drawn = true;
    return this.differs;
  }

  /** The next set of inputs draws whatever it holds. */
  forget(): void {
    this.drawn = false;
  }
}
