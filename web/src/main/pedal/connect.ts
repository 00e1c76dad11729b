// placeholder until the connect flow's branch is merged
export async function connectPedal(_auto = false): Promise<void> {}
