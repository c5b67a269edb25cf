#!/usr/bin/env python3
"""The shop's day by keys alone, as an operator at a real X display lives it.

Starts an X server (Xvfb, 1366x768) and the openbox window manager of its
own, then the real program through scripts/sefaz-simulada.sh, and sends keys
only through xdotool (the XTEST keyboard: each key goes to the window that
has the X focus, as the operator's keyboard does). Twice:

0. "/DEMO": the demonstration shop made, the program closed (Alt+F4).
1. "/CONFIG": the settings centre's fiscal set-up (NFC-e mode, homologation
   in SP, the simulator's CSC, the certificate's password, the certificate
   chosen), saved with the supervisor's password.
2. the day: opened with its fund, a sale paid in cash and authorised; the
   sales history (Ctrl+X with no sale) opens that sale's NFC-e cancellation,
   whose justification is typed; a new sale cancelled with Ctrl+X and the
   typed reason "CLIENTE SEM DINHEIRO"; Alt+F4.

The keys are the README's: each window's row of its roads "**By keys: ...**"
(the notation the keyboard tests of C++ read as well), turned into xdotool's
keys; nothing here repeats them. Every step waits for its window to have the X focus (xdotool search --sync
and getwindowfocus), never for a fixed time. A lost key shows in the
database read afterwards: the saved settings, the NFC-e cancelled with the
typed justification, the sale cancelled with the typed reason.

The script runs in a private mount namespace over copies of the trusted
authorities (the script adds its test CA there), and the program is a link
in a folder of its own: neither the build tree nor the machine is changed.
Exit code 77: no private mount namespace here (skipped).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SENHA_OPERADOR = "1234"
SENHA_SUPERVISOR = "4321"
PRINCIPAL = "Modulo"  # in the checkout window's title, fiscal or not
PRAZO = 60


class Falha(Exception):
    pass


TECLAS_X = {"Enter": "Return", "Esc": "Escape", "Tab": "Tab", "Espaço": "space", "Home": "Home", "End": "End",
            "↑": "Up", "↓": "Down", "←": "Left", "→": "Right"}
MODIFICADORES_X = {"Ctrl": "ctrl", "Alt": "alt", "Shift": "shift"}


def TeclaX(palavra):
    """One key of the README's notation as xdotool names it ("Ctrl+X" -> "ctrl+x")."""
    *mods, base = palavra.split("+")
    if base in TECLAS_X:
        nome = TECLAS_X[base]
    elif re.fullmatch(r"F([1-9]|1[0-2])", base):
        nome = base
    elif re.fullmatch(r"[A-Z0-9]", base):
        nome = base.lower()
    else:
        raise Falha("tecla desconhecida no README: " + palavra)
    if any(m not in MODIFICADORES_X for m in mods) or len(set(mods)) != len(mods):
        raise Falha("modificador desconhecido no README: " + palavra)
    return "+".join([MODIFICADORES_X[m] for m in mods] + [nome])


def LerTeclas(sequencia):
    """The README's keys as steps: ("tecla", xdotool name), ("texto", typed) or ("valor", name)."""
    passos = []
    for m in re.finditer(r'"([^"]+)"(?=\s|$)|<([^>]+)>(?=\s|$)|(\S+)', sequencia):
        if m.group(1) is not None:
            passos.append(("texto", m.group(1)))
        elif m.group(2) is not None:
            passos.append(("valor", m.group(2)))
        else:
            palavra, _, vezes = m.group(3).partition("×")
            if '"' in palavra or "<" in palavra or (vezes and (not vezes.isdigit() or int(vezes) < 2)):
                raise Falha("teclas do README ilegiveis: " + sequencia)
            passos += [("tecla", TeclaX(palavra))] * (int(vezes) if vezes else 1)
    if not passos:
        raise Falha("linha do README sem teclas")
    return passos


def EstradaREADME(fontes, nome):
    """The rows (window, keys) of the README's road `nome`."""
    with open(os.path.join(fontes, "README.md"), encoding="utf-8") as f:
        linhas = f.read().split("\n")
    try:
        i = next(n for n, linha in enumerate(linhas) if linha.strip() == "**By keys: %s**" % nome)
    except StopIteration:
        raise Falha("README sem a estrada " + nome)
    i += 1
    while i < len(linhas) and not linhas[i].strip():
        i += 1
    linhas_tabela = []
    for linha in linhas[i + 2:]:
        if not linha.strip().startswith("|"):
            break
        celulas = [c.strip() for c in linha.strip().split("|")]
        m = re.fullmatch(r"`([^`]+)`", celulas[2])
        if not m:
            raise Falha("README: teclas fora de `...`: " + linha)
        linhas_tabela.append((celulas[1].strip('"'), LerTeclas(m.group(1))))
    return linhas_tabela


def Teclas(estrada, janela, ocorrencia=1):
    """The keys of the `ocorrencia`-th row of `janela` in a road."""
    achadas = [t for j, t in estrada if j == janela]
    if len(achadas) < ocorrencia:
        raise Falha("a estrada do README nao tem a janela %s (%d)" % (janela, ocorrencia))
    return achadas[ocorrencia - 1]


def Digitado(teclas):
    return "".join(v for tipo, v in teclas if tipo == "texto")


class SessaoX:
    """An X server and openbox on a display nobody else uses."""

    def __init__(self, pasta):
        leitura, escrita = os.pipe()
        self.servidor = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escrita), "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
            pass_fds=(escrita,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(pasta, "xvfb.log"), "w"))
        os.close(escrita)
        with os.fdopen(leitura) as f:
            numero = f.readline().strip()
        if not numero:
            raise Falha("Xvfb nao iniciou")
        self.display = ":" + numero
        self.ambiente = dict(os.environ, DISPLAY=self.display)
        self.gerenciador = subprocess.Popen(["openbox"], env=self.ambiente, stdout=subprocess.DEVNULL,
                                            stderr=open(os.path.join(pasta, "openbox.log"), "w"))
        # openbox is managing once it names itself on the root window.
        Esperar("openbox", lambda: "window id" in self.saida(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))

    def saida(self, comando):
        r = subprocess.run(comando, env=self.ambiente, capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else ""

    def fechar(self):
        for p in (self.gerenciador, self.servidor):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()


def Esperar(descricao, condicao, prazo=PRAZO):
    fim = time.monotonic() + prazo
    while time.monotonic() < fim:
        valor = condicao()
        if valor:
            return valor
        time.sleep(0.05)
    raise Falha("esperou demais: " + descricao)


class Teclado:
    """The operator's keys, each sent once its window has the X focus."""

    def __init__(self, sessao, programa):
        self.x = sessao
        self.programa = programa
        self.passos = []

    def janela(self, titulo):
        """Waits until a window whose title holds `titulo` is shown and has the focus."""
        self.passos.append(titulo)

        def focada():
            if self.programa.poll() is not None:
                raise Falha("o programa terminou esperando " + titulo)
            ids = self.x.saida(["xdotool", "search", "--onlyvisible", "--name", titulo]).split()
            foco = self.x.saida(["xdotool", "getwindowfocus"]).strip()
            return foco in ids and foco
        return Esperar("janela " + titulo, focada)

    def outra(self, *janelas):
        """Waits until a window other than `janelas` has the focus (one whose title says nothing)."""
        self.passos.append("outra janela")

        def focada():
            foco = self.x.saida(["xdotool", "getwindowfocus"]).strip()
            return foco and foco not in janelas and "IsViewable" in self.x.saida(["xwininfo", "-id", foco]) and foco
        return Esperar("outra janela", focada)

    def sem(self, titulo):
        """Waits until no window with `titulo` is shown."""
        Esperar("fechar " + titulo,
                lambda: not self.x.saida(["xdotool", "search", "--onlyvisible", "--name", titulo]).split())

    def teclas(self, *teclas):
        subprocess.run(["xdotool", "key", "--delay", "30"] + list(teclas), env=self.x.ambiente, check=True)

    def digitar(self, texto):
        subprocess.run(["xdotool", "type", "--delay", "30", texto], env=self.x.ambiente, check=True)

    def readme(self, teclas, valores=None):
        """Presses a README row's keys; a value in angle brackets comes from `valores`."""
        for tipo, v in teclas:
            if tipo == "tecla":
                self.teclas(v)
            elif tipo == "texto":
                self.digitar(v)
            elif valores and v in valores:
                self.digitar(valores[v])
            else:
                raise Falha("sem valor para <%s>" % v)


def Consultar(banco, sql):
    """One value of the program's embedded database (read after the program ended)."""
    r = subprocess.run(["isql-fb", "-user", "SYSDBA", "-q", banco], input="set list on;\n" + sql + ";\n",
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise Falha("isql: " + r.stderr)
    for linha in r.stdout.splitlines():
        partes = linha.split(None, 1)
        if partes:
            return partes[1].strip() if len(partes) > 1 else ""
    return ""


def Namespace(copias, comando):
    return ["unshare", "-m", "--propagation", "private", "sh", "-c",
            'cp -a /etc/ssl/certs "$0/certs" && cp -a /usr/local/share/ca-certificates "$0/locais" && '
            'mount --bind "$0/certs" /etc/ssl/certs && mount --bind "$0/locais" /usr/local/share/ca-certificates && '
            'exec "$@"', copias] + comando


def ConfiguracaoFiscal(k, pasta):
    e = EstradaREADME(k.fontes, "the fiscal set-up")
    k.janela("Central de configura")
    # Made by the script on its first run, before it starts the program.
    valores = {"Token CSC": Ler(os.path.join(pasta, "sefaz-simulada", "csc.txt")).strip(),
               "Senha do certificado": Ler(os.path.join(pasta, "sefaz-simulada", "senha-certificado.txt")).strip(),
               "the supervisor's password": SENHA_SUPERVISOR}
    k.readme(Teclas(e, "Central de configurações"), valores)
    k.janela("Certificado digital")
    k.readme(Teclas(e, "Certificado digital"))
    central = k.janela("Central de configura")
    k.readme(Teclas(e, "Central de configurações", 2))
    k.janela("Confirma")
    k.readme(Teclas(e, "question"))
    k.janela("Validar supervisor")
    k.readme(Teclas(e, "Validar supervisor"), valores)
    if len(e) != 5:
        raise Falha("a configuracao fiscal do README mudou de janelas: %d linhas" % len(e))
    return central


def VendaCom(k, venda):
    """A sale opened and its product read, by the README card sale's first rows (`venda`)."""
    k.janela(PRINCIPAL)
    k.readme(Teclas(venda, "checkout", 1))
    k.janela("Abrir cupom")
    k.readme(Teclas(venda, "Abrir cupom"))
    k.sem("Abrir cupom")
    k.janela(PRINCIPAL)
    k.readme(Teclas(venda, "checkout", 2))


def Dia(k):
    dia = EstradaREADME(k.fontes, "the day")
    venda = EstradaREADME(k.fontes, "the card sale")
    nfce = EstradaREADME(k.fontes, "the NFC-e card sale's cancellation")
    cancelamento = EstradaREADME(k.fontes, "the card sale's cancellation")
    principal = k.janela(PRINCIPAL)
    # The window takes keys once its start-up is over (the program's log says so).
    log = os.path.join(os.path.dirname(k.impressao), "LOG", "Kestro_VevUvu.00.kestro_pdv.log")
    Esperar("inicio do PDV", lambda: Ler(log).count("Tela do PDV pronta para operar") >= k.partidas)
    # The day opened with its fund: the options, "Caixa" and its "Abertura do dia" in the same menu window.
    k.readme(Teclas(dia, "checkout"))
    k.outra(principal)
    k.readme(Teclas(dia, "options") + Teclas(dia, "Caixa"))
    abertura = k.janela("Abertura do caixa")
    k.readme(Teclas(dia, "Abertura do caixa"))
    confirmacao = k.janela("Confirma")
    k.readme(Teclas(dia, "question"))
    # The notice "Abertura do caixa confirmada." over the opening window.
    k.outra(abertura, confirmacao)
    k.readme(Teclas(dia, "notice"))
    k.sem("^Abertura")
    # A sale paid in cash, authorised by the simulator.
    VendaCom(k, venda)
    k.readme(Teclas(venda, "checkout", 3))
    k.janela("Pagamentos da venda")
    # From the sale's values to the payment forms, then cash as the day pays it.
    k.readme(Teclas(venda, "Pagamentos da venda") + Teclas(dia, "payment forms"))
    # The countdown starts the next sale once the DANFE is printed.
    k.sem("Pagamentos da venda")
    # The history (Ctrl+X with no sale): the list, its sale, "Abrir venda".
    # Pressed at once, while the checkout may still be printing and getting
    # ready for the next sale: the key waits for it, never lost.
    k.janela(PRINCIPAL)
    k.readme(Teclas(nfce, "checkout"))
    k.janela("Hist")
    if "Documento Auxiliar da Nota Fiscal de Consumidor" not in Ler(k.impressao):
        raise Falha("venda sem DANFE")
    k.readme(Teclas(nfce, "Histórico de cancelamentos"))
    k.janela("Cancelamento da venda")
    k.readme(Teclas(nfce, "Cancelamento da venda"))
    # The proof of the cancellation printed: the window is done with it.
    Esperar("evento 110111", lambda: "Evento:    110111" in Ler(k.impressao))
    k.readme(Teclas(nfce, "Cancelamento concluido."))
    k.janela("Hist")
    k.readme(Teclas(nfce, "Histórico de cancelamentos", 2))
    k.sem("Hist")
    # A sale in progress cancelled with Ctrl+X and the reason as the card cancellation types it.
    VendaCom(k, venda)
    k.readme(Teclas(cancelamento, "checkout"))
    k.janela("Cancelar venda em andamento")
    k.readme(Teclas(cancelamento, "Cancelar venda em andamento"))
    k.sem("Cancelar venda em andamento")
    Fechar(k)
    return principal


def Fechar(k):
    dia = EstradaREADME(k.fontes, "the day")
    k.janela(PRINCIPAL)
    k.readme(dia[-2][1])
    k.janela("Confirma")
    k.readme(dia[-1][1])


def etapa_partidas(bin_):
    """Start-ups the program's log will hold once this one's is over."""
    log = os.path.join(bin_, "LOG", "Kestro_VevUvu.00.kestro_pdv.log")
    return Ler(log).count("Tela do PDV pronta para operar") + 1


def Ler(caminho):
    try:
        with open(caminho, encoding="latin-1") as f:
            return f.read()
    except OSError:
        return ""


def Executar(args, sessao, pasta, bin_, etapa, argumentos, roteiro, codigo=0):
    ambiente = dict(sessao.ambiente, KESTRO_PASTA_PROGRAMA=bin_,
                    KESTRO_DEMO_SENHA_OPERADOR=SENHA_OPERADOR, KESTRO_DEMO_SENHA_SUPERVISOR=SENHA_SUPERVISOR)
    ambiente.pop("QT_QPA_PLATFORM", None)
    copias = tempfile.mkdtemp(prefix="autoridades-", dir=pasta)
    saida = open(os.path.join(pasta, etapa + ".log"), "w")
    programa = subprocess.Popen(
        Namespace(copias, [os.path.join(args.fontes, "scripts", "sefaz-simulada.sh")] + argumentos),
        env=ambiente, stdout=saida, stderr=subprocess.STDOUT)
    k = Teclado(sessao, programa)
    k.fontes = args.fontes
    k.partidas = etapa_partidas(bin_)
    k.impressao = os.path.join(bin_, "impressao-demonstracao.txt")
    try:
        roteiro(k)
        programa.wait(PRAZO)
    except Exception as e:
        subprocess.run(["import", "-window", "root", os.path.join(pasta, etapa + "-falha.png")],
                       env=sessao.ambiente)
        programa.kill()
        programa.wait()
        raise Falha("%s: %s (passos: %s)" % (etapa, e, " > ".join(k.passos)))
    if codigo is not None and programa.returncode != codigo:
        raise Falha("%s: o script terminou com %d:\n%s" % (etapa, programa.returncode,
                                                             Ler(os.path.join(pasta, etapa + ".log"))))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--programa", required=True)
    p.add_argument("--simulador", required=True)
    p.add_argument("--fontes", required=True)
    p.add_argument("--pasta")
    args = p.parse_args()
    args.programa, args.simulador = os.path.abspath(args.programa), os.path.abspath(args.simulador)

    if subprocess.run(Namespace(tempfile.mkdtemp(), ["true"]), capture_output=True).returncode != 0:
        print("sem namespace de montagem proprio (unshare -m)")
        return 77
    pasta = args.pasta or tempfile.mkdtemp(prefix="dia-teclado-x11-")
    bin_ = os.path.join(pasta, "bin")
    os.makedirs(bin_, exist_ok=True)
    destino = os.path.join(bin_, "Kestro_VevUvu")
    try:
        os.link(args.programa, destino)
    except OSError:
        shutil.copy2(args.programa, destino)
    os.symlink(args.simulador, os.path.join(bin_, "kestro_sefaz_simulator"))
    # What the program reads beside itself from the build.
    origem = os.path.dirname(args.programa)
    for nome in ("SCRIPTS", "KacIBGE.txt", "IBPT"):
        caminho = os.path.join(origem, nome)
        if os.path.isdir(caminho):
            shutil.copytree(caminho, os.path.join(bin_, nome))
        elif os.path.exists(caminho):
            shutil.copy2(caminho, bin_)

    sessao = SessaoX(pasta)
    try:
        # The demonstration shop made by its first start, closed with Alt+F4.
        Executar(args, sessao, pasta, bin_, "demonstracao", ["/DEMO"], Fechar)
        # A new operation mode applies from the next start: this one ends
        # there, as asked, with exit code 0.
        Executar(args, sessao, pasta, bin_, "configuracao", ["/CONFIG"],
                 lambda k: ConfiguracaoFiscal(k, pasta))
        banco = os.path.join(bin_, "DADOS", "KESTRO_PDV.FDB")
        configuracao = Consultar(banco, "select APP_TIPO || '/' || NFE_WS_TIPO_AMBIENTE || '/' || NFE_WS_UF_DESTINO"
                                        " || '/' || NFE_TOKEN_ID from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = 1")
        if configuracao != "NFCE/H/SP/000001":
            raise Falha("configuracao fiscal gravada: " + configuracao)
        Executar(args, sessao, pasta, bin_, "dia", [], Dia)
    finally:
        sessao.fechar()

    banco = os.path.join(bin_, "DADOS", "KESTRO_PDV.FDB")
    # What the README's rows typed.
    justificativa = Digitado(Teclas(EstradaREADME(args.fontes, "the NFC-e card sale's cancellation"),
                                    "Cancelamento da venda"))
    motivo = Digitado(Teclas(EstradaREADME(args.fontes, "the card sale's cancellation"),
                             "Cancelar venda em andamento"))
    esperado = {
        "select cast(list(ESTADO || '/' || CSTAT, ' ') as varchar(200)) from TB_PDV_FISCAL_DOCUMENTO":
            "CANCELADO/100",
        "select cast(list(TIPO_EVENTO || '/' || ESTADO || '/' || JUSTIFICATIVA, ' ') as varchar(400))"
        " from TB_PDV_CANCEL_NFCE":
            "110111/CONFIRMADO/" + justificativa,
        "select count(*) from TB_PDV_VENDA where ESTADO = 'CANCELADA' and "
        "DADOS_HISTORICOS containing '\"cancelamento_motivo\":\"%s\"'" % motivo: "1",
    }
    erros = []
    for sql, valor in esperado.items():
        lido = Consultar(banco, sql)
        if lido != valor:
            erros.append("%s\n  esperado %r, lido %r" % (sql, valor, lido))
    if erros:
        raise Falha("\n".join(erros))
    if args.pasta is None:
        shutil.rmtree(pasta, ignore_errors=True)
    print("dia por teclado: configuracao fiscal, historico, cancelamento da NFC-e e da venda em andamento")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Falha as e:
        print("FALHA:", e, file=sys.stderr)
        sys.exit(1)
