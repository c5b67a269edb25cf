/*
 * Settles who signs a shift closing, checks the request and its count, and lays out the count
 * report as text. Criar comes first, because it fixes the operator and supervisor that Validar and
 * ValidarConferencia then test. The report is a list of lines filled by one of two layouts, chosen
 * by the number of columns, and joined at the end. Printing and recording are passed in as
 * functions, so this code fixes only their order and what happens when one fails.
 */
#include "cash/FechamentoTurno.h"

#include "cash/internal/TextoRelatorio.h"
#include "printing/ImpressoraTexto.h"

namespace Kestro::PDV::Caixa {

using namespace Interno;
using Impressao::LimparTextoComprovante;

TPedidoFechamentoTurno TPedidoFechamentoTurno::Criar(int Terminal, int Turno, int Operador, int Supervisor,
                                                     bool Automatico, const TConferenciaTurno& Conferencia) {
    TPedidoFechamentoTurno p;
    p.Terminal = Terminal;
    p.Turno = Turno;
    p.Operador = Operador;
    p.Supervisor = Supervisor;
    p.Automatico = Automatico;
    p.Conferencia = Conferencia;
    // The people named in the count win over the arguments. Called with operator 5 and a count
    // made by operator 7, the request carries 7, which is what ValidarConferencia compares later.
    if (!Automatico && Conferencia.Turno > 0) {
        p.Operador = Conferencia.Operador;
        p.Supervisor = Conferencia.Supervisor;
    }
    // Operator 0 with supervisor 3 becomes operator 3. An automatic closing keeps 0, which Validar
    // accepts only there.
    if (!Automatico && p.Operador == 0) p.Operador = p.Supervisor;
    return p;
}

void TPedidoFechamentoTurno::Validar() const {
    // Supervisor 0 passes here, since only a count with a difference requires one. The upper limit
    // for the terminal is the largest signed 16-bit value.
    if (Terminal < 1 || Terminal > 32767 || Turno <= 0 || Operador < 0 || Supervisor < 0 ||
        (Operador == 0 && !Automatico))
        throw EArgumentException(QStringLiteral("Dados do fechamento invalidos"));
}

// Separate from Validar: GravarConferencia calls it just before the count is stored.
void TPedidoFechamentoTurno::ValidarConferencia() const {
    if (!TemConferencia()) return;
    Conferencia.Validar();
    if (Conferencia.Turno != Turno || Conferencia.Terminal != Terminal || Conferencia.Operador != Operador)
        throw EArgumentException(QStringLiteral("Conferencia diverge do turno a fechar"));
    // Every closing difference carries a supervisor who was asked for, as
    // the day closing requires.
    if (Conferencia.PossuiDiferenca() && Supervisor <= 0) throw EInvalidOpException(MensagemDiferencaExigeSupervisor);
}

void TFechamentoTurno::ConfirmarRecuperacao(int TerminalEsperado, const QDateTime& FechadaEmLegado) {
    // The validity tests must come first, because msecsTo returns 0 for an invalid time and would
    // look like an exact match. A closing at 10.500 s matches a legacy time of 10.501 s but not
    // one of 10.502 s.
    if (Terminal != TerminalEsperado || !FechadaEmLegado.isValid() || !FechadaEm.isValid() ||
        qAbs(FechadaEm.msecsTo(FechadaEmLegado)) > 1)
        throw EInvalidOpException(QStringLiteral("Fechamento diverge do turno legado"));
    Recuperado = true;
}

void ExigirSemVendaAberta(Vendas::TOrigemVendaAberta Origem, bool Turno) {
    switch (Origem) {
    case Vendas::TOrigemVendaAberta::vaNenhuma: return;
    case Vendas::TOrigemVendaAberta::vaVendaComercial:
        throw EInvalidOpException(Turno ? QStringLiteral("Conclua ou cancele a venda antes de fechar o turno")
                                        : QStringLiteral("Conclua ou cancele a venda antes de fechar o dia"));
    // Leaves the switch for the throw below, where a value without a case of its own would also
    // end, so an unknown state blocks the closing.
    case Vendas::TOrigemVendaAberta::vaCupomLegado: break;
    }
    throw EInvalidOpException(Turno ? QStringLiteral("Existe cupom comercial aberto no terminal")
                                    : QStringLiteral("Existe cupom comercial aberto"));
}

namespace {

// DiferencaSignificativa decides before the sign does, so a tiny difference is labelled SEM
// DIFERENCA while its value still prints. A shortage prints without its minus: -5.00 becomes FALTA
// with 5.00.
void AdicionarDiferenca(QStringList& linhas, const QString& rotulo, Currency diferenca, int colunas) {
    if (!DiferencaSignificativa(diferenca))
        AdicionarLinhaValor(linhas, rotulo + QStringLiteral(" (SEM DIFERENCA)"), Valor(diferenca), colunas);
    else if (diferenca.Raw() > 0)
        AdicionarLinhaValor(linhas, QStringLiteral("*** SOBRA - ") + rotulo, Valor(diferenca), colunas);
    else
        AdicionarLinhaValor(linhas, QStringLiteral("*** FALTA - ") + rotulo, Valor(-diferenca), colunas);
}

// Adds only the plus; zero gets no sign, and a minus is left to Valor.
QString ComSinal(Currency valor) { return (valor.Raw() > 0 ? QStringLiteral("+") : QString()) + Valor(valor); }

// Label left and value right within colunas; a value that does not fit goes alone.
void AdicionarAlinhada(QStringList& linhas, const QString& rotulo, const QString& valor, int colunas) {
    // The extra 1 guarantees a space between label and value. "TOTAL ESPERADO:" has 15 characters,
    // so with an 8-character value in 42 columns the gap is 42 - 15 - 8 = 19 spaces.
    if (rotulo.size() + 1 + valor.size() <= colunas)
        linhas << rotulo + QString(colunas - rotulo.size() - valor.size(), u' ') + valor;
    else
        linhas << Direita(valor, qMax<int>(colunas, int(valor.size())));
}

// One block of label lines for each form. It builds no line from colunas itself, so it also works
// with 0 or a negative width.
void FormasEstreitas(QStringList& linhas, const TConferenciaTurno& c, int colunas) {
    for (const TConferenciaFormaTurno& f : c.Formas) {
        linhas << QString();
        linhas << LimparTextoComprovante(f.Descricao);
        AdicionarLinhaValor(linhas, QStringLiteral("Esperado"), Valor(f.Esperado), colunas);
        AdicionarLinhaValor(linhas, QStringLiteral("Conferido"), Valor(f.Conferido), colunas);
        AdicionarDiferenca(linhas, QStringLiteral("Diferenca"), f.Diferenca(), colunas);
    }
    linhas << QString();
    AdicionarDiferenca(linhas, QStringLiteral("DIFERENCA TOTAL"), c.Diferenca(), colunas);
}

void FormasEmTabela(QStringList& linhas, const TConferenciaTurno& c, int colunas) {
    // The three amounts take 10 + 10 + 11 characters and their separators 3, which makes 34. At 42
    // columns the name keeps 8; a much smaller width would leave nothing, so callers must stay at
    // 42 or more.
    const int largura = colunas - 34;
    linhas << QString(colunas, u'-');
    linhas << Esquerda(QStringLiteral("FORMA"), largura) + u' ' + Direita(QStringLiteral("ESPERADO"), 10) + u' ' +
                  Direita(QStringLiteral("CONFERIDO"), 10) + u' ' + Direita(QStringLiteral("DIFERENCA"), 11);
    Currency esperado, conferido;
    for (const TConferenciaFormaTurno& f : c.Formas) {
        QString nome = LimparTextoComprovante(f.Descricao).toUpper().trimmed();
        // The dot marks a shortened name: with 8 characters, "TRANSFERENCIA" prints as "TRANSFE.".
        if (nome.size() > largura) nome = nome.left(largura - 1) + u'.';
        const QString e = Valor(f.Esperado), k = Valor(f.Conferido), d = ComSinal(f.Diferenca());
        // If one amount is too wide for its column, all three move to lines of their own under the
        // name, so no digit is cut and the table stays aligned. The difference has one character
        // more, for its sign.
        if (e.size() <= 10 && k.size() <= 10 && d.size() <= 11) {
            linhas << Esquerda(nome, largura) + u' ' + Direita(e, 10) + u' ' + Direita(k, 10) + u' ' + Direita(d, 11);
        } else {
            linhas << nome;
            AdicionarAlinhada(linhas, QStringLiteral("  ESPERADO:"), e, colunas);
            AdicionarAlinhada(linhas, QStringLiteral("  CONFERIDO:"), k, colunas);
            AdicionarAlinhada(linhas, QStringLiteral("  DIFERENCA:"), d, colunas);
        }
        // Added up outside the branch, so forms printed on separate lines count towards the totals
        // too.
        esperado += f.Esperado;
        conferido += f.Conferido;
    }
    linhas << QString(colunas, u'-');
    AdicionarAlinhada(linhas, QStringLiteral("TOTAL ESPERADO:"), Valor(esperado), colunas);
    AdicionarAlinhada(linhas, QStringLiteral("TOTAL CONFERIDO:"), Valor(conferido), colunas);
    AdicionarAlinhada(linhas, QStringLiteral("DIFERENCA TOTAL:"), ComSinal(c.Diferenca()), colunas);
}

} // namespace

QString MontarRelatorioConferencia(const TConferenciaTurno& c, int Colunas) {
    QStringList linhas;
    linhas << QStringLiteral("CONFERENCIA DO CAIXA POR OPERADOR");
    // A count without a shift number belongs to a day closing, and the footer below switches its
    // wording by the same test.
    if (c.Turno >= 1)
        linhas << QStringLiteral("Turno: %1  Operador: %2").arg(c.Turno).arg(c.Operador);
    else
        linhas << QStringLiteral("FECHAMENTO DO DIA  Operador: %1").arg(c.Operador);
    if (Colunas < 42)
        FormasEstreitas(linhas, c, Colunas);
    else
        FormasEmTabela(linhas, c, Colunas);
    const QString motivo = LimparTextoComprovante(c.Motivo.trimmed());
    // Tested after the cleaning, so a reason with nothing left to print adds no line.
    if (!motivo.isEmpty()) linhas << QStringLiteral("Motivo: ") + motivo;
    linhas << Regua(Colunas, u'-');
    linhas << QStringLiteral("CAIXA: %1").arg(c.Terminal);
    linhas << (c.Turno >= 1 ? QStringLiteral("TURNO: %1").arg(c.Turno)
                            : QStringLiteral("REFERENCIA: FECHAMENTO DO DIA"));
    linhas << QStringLiteral("OPERADOR: %1").arg(c.Operador);
    linhas << (c.Supervisor >= 1 ? QStringLiteral("SUPERVISOR: %1").arg(c.Supervisor)
                                 : QStringLiteral("SUPERVISOR: NAO INFORMADO"));
    linhas << QString();
    linhas << Regua(Colunas, u'_') << QStringLiteral("ASSINATURA DO OPERADOR");
    linhas << Regua(Colunas, u'_') << QStringLiteral("ASSINATURA DO SUPERVISOR");
    return JuntarLinhas(linhas);
}

void ImprimirRegistrandoResultado(bool Registrar, const std::function<void()>& Recuperar,
                                  const std::function<void()>& Imprimir,
                                  const std::function<void(bool, const QString&)>& RegistrarResultado) {
    // Outside the try: if this fails, nothing is printed and no print failure is recorded.
    if (Registrar) Recuperar();
    try {
        Imprimir();
    } catch (const std::exception& e) {
        // If the recording itself throws, that exception replaces the print failure and the
        // rethrow below is not reached.
        if (Registrar) RegistrarResultado(false, MensagemExcecao(e));
        throw;
    }
    // Kept out of the try, so an error while recording a success is not recorded as a failed
    // print.
    if (Registrar) RegistrarResultado(true, QString());
}

} // namespace Kestro::PDV::Caixa
