#pragma once
// The decisions of the checkout window's refresh, as pure functions of the
// facts its records answer: which commands are enabled, the notice shown
// while no sale is open, the cash indicator, the offline-switch rule, the
// certificate notice and the footer's small texts. The window applies them.
#include <QDate>
#include <QString>

namespace Kestro::PDV::Apresentacao {

struct TFatosComandosTela {
    bool Bloqueado = false;            // L: the operator locked the terminal
    bool BloqueiaComandos = false;     // B: the integration drives the terminal (an open sale still ends here)
    bool CupomAberto = false;          // A
    bool DiaAberto = false;            // DA
    bool DiaAnteriorPendente = false;  // DAP
    bool PossuiOperador = false;       // PO
    bool CaixaOcupado = false;         // CO
    bool AceitaOrigem = false;         // AO
    bool ImportandoOrigem = false;     // IO
    bool ImprimindoFechamento = false; // IF
    bool ControlaTurno = false;        // CT
    int TurnoAberto = 0;               // T, 0 = none
    bool NFCeHabilitada = false;
    bool UsaRetaguarda = false;
    bool TEFDisponivel = false;
};

// One flag per action of the window (the action's name without "act").
struct TComandosTela {
    bool FecharPrograma = false, BloquearPdv = false, MenuFiscal = false;
    bool ConsultarProdutoTela = false, ProcurarProduto = false, ProcurarCliente = false;
    bool AtualizarTabelaIBPT = false, GavetaAbrir = false, AtualizarDadosPDV = false, TEFAdministracao = false;
    bool CupomAbrirFechar = false, CancelarCupom = false, RegistrarPreVenda = false, RegistrarDAV = false;
    bool CancelarItem = false, DescontoItemVendido = false, RepetirUltimoItem = false;
    bool AbrirDia = false, OperadorEntrarSair = false, FecharDia = false;
    bool ExibirConsultaTurnos = false, ExibirTurnoAtual = false, FecharTurno = false;
    bool CaixaSangria = false, CaixaSuprimento = false, ReimprimirFechamentoDia = false;
    bool FlashMovimentoArquivo = false, FlashMovimento = false;
    bool Opcoes = false; // the "Opções" tile
    QString LegendaAbrirDia;

    bool operator==(const TComandosTela&) const = default;
};

[[nodiscard]] TComandosTela CalcularComandosTela(const TFatosComandosTela& f);

// The notice of the empty checkout; an empty Operador leaves the header's
// operator label as it is.
struct TAvisoCaixaSemCupom {
    QString Titulo;
    QString Detalhe;
    QString Cor;
    QString Operador;
    bool operator==(const TAvisoCaixaSemCupom&) const = default;
};

[[nodiscard]] TAvisoCaixaSemCupom ClassificarCaixaSemCupom(bool bloqueado, bool diaAnteriorPendente, bool diaAberto,
                                                           bool possuiOperador, const QDate& dataMovimento,
                                                           const QDate& dataCivil);

// "Caixa fechado", "PDV bloqueado", "Caixa aberto" or "Sem operador".
[[nodiscard]] QString SituacaoIndicadorCaixa(bool diaAberto, bool bloqueado, bool possuiOperador);

// What the refresh does with the offline switch, first rule that holds.
enum class TRegraModoOffline {
    roNada,
    roDesabilitarPorREST, // the switch is withdrawn and offline mode switched off
    roForcadoOffline,     // off-line and withdrawn
    roEmOffline,          // shown off-line
};
[[nodiscard]] TRegraModoOffline RegraModoOffline(bool usaREST, bool forcarOffline, bool modoOffline);

// The certificate notice for the days left; empty when it is not shown (31 days or more).
[[nodiscard]] QString TextoAvisoCertificado(int dias);

// The printer values shown in red.
[[nodiscard]] bool ImpressoraEmFalha(const QString& texto);

} // namespace Kestro::PDV::Apresentacao
