// The settings centre: checks, the one save transaction, what follows the
// commit, and the action buttons of the sections.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "composition/settings/CentralConfiguracao.h"
#include "composition/settings/TelasCadastro.h"
#include "composition/settings/VerificacoesCentral.h"
#include "foundation/config/PersistenciaConfiguracao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Tipos.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"

namespace Kestro::PDV::Composicao {

using Configuracao::TDefinicaoConfigPDV;

// Every path ends in the throw, so callers can treat a call as leaving the function. A negative
// section keeps the one on screen, and a null field skips the focus step but still raises the
// message.
void TFrmConfigPdv::RecusarCampo(int secao, QWidget* campo, const QString& mensagem) {
    if (secao >= 0) MostrarSecao(secao);
    if (campo) {
        Revelar(campo);
        // Focus moves only if the window is visible and the field is enabled; otherwise the
        // refusal relies on the message alone.
        if (isVisible() && campo->isEnabled()) campo->setFocus();
    }
    throw EArgumentException(mensagem);
}

// Counts open sales for FTerminalConfigurado, the number in force, and not for the number typed in
// the field. The open local connection is used when there is one; otherwise FPersistencia supplies
// the read transaction.
bool TFrmConfigPdv::VendaAbertaNoTerminal() {
    BancoDados::TConexao* conexao = FContexto.ConexaoLocal;
    if (conexao && conexao->Aberta()) {
        BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        return ContarVendasAbertas(tx, FTerminalConfigurado) > 0;
    }
    bool aberta = false;
    FPersistencia->ExecutarLeitura(
        [&](BancoDados::TTransacao& tx) { aberta = ContarVendasAbertas(tx, FTerminalConfigurado) > 0; });
    return aberta;
}

// Hands over the three texts as typed, with no trimming or number parsing here; PedidosAlterados
// and AplicarNaTransacao both build their input from it.
TParametrosPedidosTexto TFrmConfigPdv::ParametrosDigitados() const {
    return TParametrosPedidosTexto::Criar(Texto(QStringLiteral("edtProdutoServico")),
                                          Texto(QStringLiteral("edtPercentualServico")),
                                          Texto(QStringLiteral("edtTaxaEntrega")));
}

// Compares text, not numbers: " 10 " equals a loaded "10" because the typed side is trimmed, while
// "10,0" against "10" counts as a change. An edit to the exception list is enough by itself.
// Backup-only mode answers false, so btnConfirmarClick asks for no supervisor there.
bool TFrmConfigPdv::PedidosAlterados() const {
    if (FSomenteBackup) return false;
    const TParametrosPedidosTexto p = ParametrosDigitados();
    return p.Produto.trimmed() != FParametrosCarregados.Produto ||
           p.Percentual.trimmed() != FParametrosCarregados.Percentual ||
           p.Taxa.trimmed() != FParametrosCarregados.Taxa || FExcecoes.Alterada();
}

void TFrmConfigPdv::CentralSalvarClick() {
    Rastrear(QStringLiteral("CONFIG_SALVAR_BOTAO"));
    btnConfirmarClick();
}

void TFrmConfigPdv::CentralCancelarClick() {
    Rastrear(QStringLiteral("CONFIG_CANCELAR_BOTAO"));
    btnCancelarClick();
}

// The three edit buffers are dropped before the window closes, so no pending edit outlives a
// cancel.
void TFrmConfigPdv::btnCancelarClick() {
    FExcecoes.Descartar();
    FTerminal.Descartar();
    FEmpresa.Descartar();
    FecharCom(Mensagens::mrCancel);
}

// Normal mode: the checks that name a field, in order; false stops the save
// (the message was shown).
bool TFrmConfigPdv::ValidarAntesDeConfirmar() {
    // RecusarCampo throws EArgumentException from inside this block, and the catch below turns it
    // into a message and a false result. The first failing check therefore hides the later ones
    // until the user corrects it.
    try {
        // Zero is how TerminalDigitado reports a number that cannot be accepted, so this one
        // comparison covers the refusal.
        if (TerminalDigitado(Texto(QStringLiteral("edtNumeroTerminal"))) == 0)
            RecusarCampo(1, Campo(QStringLiteral("edtNumeroTerminal")),
                         QStringLiteral("Informe um numero de terminal entre 1 e 999."));
        auto* mascara = static_cast<QLineEdit*>(Campo(QStringLiteral("edtMascaraEtiquetaBalanca")));
        // The mask normaliser's exception carries no field, so it is caught here and raised again
        // through RecusarCampo, which opens section 5 and points at the mask. On success the
        // normalised text replaces what was typed.
        try {
            mascara->setText(NormalizarMascaraEtiqueta(mascara->text()));
        } catch (const EArgumentException& e) {
            RecusarCampo(5, mascara, e.Mensagem());
        }
        // An untouched company record is not checked, so old data in it does not block saving
        // other settings.
        if (FEmpresa.Alterado()) {
            // These columns are reduced to digits in the field itself, e.g. CEP "12345-678"
            // becomes "12345678". The length test on the CNPJ below counts on punctuation being
            // gone.
            for (const char* coluna : {"CNPJ", "CEP", "FONE"}) {
                const QString c = QString::fromLatin1(coluna);
                auto* campo = static_cast<QLineEdit*>(Campo(QStringLiteral("emp") + c));
                campo->setText(Fiscal::NFe::ApenasNumeros(FEmpresa.Valor(c)));
            }
            FEmpresa.DefinirValor(QStringLiteral("UF"), FEmpresa.Valor(QStringLiteral("UF")).trimmed().toUpper());
            const QString cnpj = FEmpresa.Valor(QStringLiteral("CNPJ"));
            // An empty CNPJ is accepted. The length is tested first, so ValidarCNPJ is reached
            // only with 14 characters.
            if (!cnpj.isEmpty() && (cnpj.size() != 14 || !Fiscal::NFe::ValidarCNPJ(cnpj)))
                RecusarCampo(
                    0, Campo(QStringLiteral("empCNPJ")),
                    QStringLiteral("O CNPJ informado é inválido. Confira os 14 dígitos no cadastro da empresa."));
            const QString crt = FEmpresa.Valor(QStringLiteral("CRT")).trimmed();
            // toInt gives 0 for text that is not a number, so "abc" fails the lower bound just as
            // "0" does, and "5" fails the upper one. An empty value is accepted.
            if (!crt.isEmpty() && (crt.toInt() < 1 || crt.toInt() > 4))
                RecusarCampo(0, Campo(QStringLiteral("empCRT")),
                             QStringLiteral("Regime tributario: informe 1, 2, 3 ou 4."));
        }
        // SiTef needs its server, store and terminal.
        if (FTerminal.Valor(QStringLiteral("TEF_SITEF")) == QLatin1String("S"))
            for (const char* coluna : {"SITEF_IP", "SITEF_LOJA", "SITEF_TERMINAL"})
                if (FTerminal.Valor(QString::fromLatin1(coluna)).trimmed().isEmpty())
                    RecusarCampo(4, Campo(QStringLiteral("ter") + QString::fromLatin1(coluna)),
                                 QStringLiteral("Informe o servidor, o codigo da loja e o terminal do SiTef."));
    } catch (const EArgumentException& e) {
        FContexto.Interacao.Erro(e.Mensagem());
        return false;
    }
    const int terminal = TerminalDigitado(Texto(QStringLiteral("edtNumeroTerminal")));
    // The sale lookup sits last so that the database is read only when company, equipment or
    // terminal number changed. Other settings, such as the backup folder, can be saved while a
    // sale is open.
    if ((FEmpresa.Alterado() || FTerminal.Alterado() || terminal != FTerminalConfigurado) && VendaAbertaNoTerminal()) {
        FContexto.Interacao.Erro(
            QStringLiteral("Conclua ou cancele a venda aberta antes de alterar empresa, terminal ou equipamentos."));
        return false;
    }
    return true;
}

// Runs one of two flows. The restricted modes ask for a supervisor only when order parameters
// changed, then save and reload in one try block. Normal mode validates, confirms, requires
// authorisation and handles failures before and after the commit in separate blocks.
void TFrmConfigPdv::btnConfirmarClick() {
    const bool restrito = FSomenteBackup || FSomentePedidos;
    if (restrito) {
        // A missing Autorizar callback counts as a refusal, so changed order parameters are not
        // saved without one.
        if (PedidosAlterados() && !(FContexto.Autorizar && FContexto.Autorizar())) return;
        if (!FContexto.Interacao.Confirmar(QStringLiteral("Salvar as configuracoes deste terminal?"), false)) return;
        // Lives outside the try block so the catch can still read it. SalvarDadosCentral resets it
        // and passes it on to SalvarEdicao; its value decides whether a failure is reported as
        // "not confirmed" or as "saved but not applied".
        bool gravada = false;
        try {
            SalvarDadosCentral(gravada);
            // Sharing the try block with the save means a failed reload also lands in the catch,
            // where gravada steers it to the right message.
            RecarregarAposGravar();
        } catch (const Kestro::Exception& e) {
            if (gravada)
                AvisarGravacaoNaoAplicada(e.Mensagem());
            else
                FContexto.Interacao.ErroEstruturado(
                    QStringLiteral("Configuracoes do terminal"),
                    QStringLiteral("A gravacao das configuracoes deste terminal nao foi confirmada."),
                    QStringLiteral("Confira os dados na Central antes de salvar novamente."),
                    QStringLiteral("CONFIG-GRAVACAO"), e.Mensagem());
            return;
        }
        FecharCom(Mensagens::mrOk);
        return;
    }

    if (!ValidarAntesDeConfirmar()) return;
    const int terminal = TerminalDigitado(Texto(QStringLiteral("edtNumeroTerminal")));
    // Case and outer spaces do not count as a change of mode: " pdv " against "PDV" is the same
    // mode and asks for no reopening.
    const bool modoMudou =
        FTerminal.Valor(QStringLiteral("APP_TIPO")).trimmed().compare(FModoInicial, Qt::CaseInsensitive) != 0;
    const bool terminalMudou = terminal != FTerminalConfigurado;
    // The later assignments override the earlier ones, so when both mode and terminal changed the
    // user sees the terminal question.
    QString pergunta =
        QStringLiteral("Salvar as configuracoes deste terminal? Algumas alteracoes exigem reabrir o PDV.");
    if (modoMudou)
        pergunta = QStringLiteral(
            "Alterar o modo de operacao deste caixa? O PDV precisara ser reaberto para aplicar a mudanca.");
    // The series shown is the terminal number padded to three digits: going from 7 to 12 reads
    // terminal 7 to 12, series 007 to 012.
    if (terminalMudou)
        pergunta =
            QStringLiteral("Alterar o terminal de %1 para %2 e a serie de %3 para %4? O PDV precisara ser reaberto.")
                .arg(FTerminalConfigurado)
                .arg(terminal)
                .arg(FTerminalConfigurado, 3, 10, QLatin1Char('0'))
                .arg(terminal, 3, 10, QLatin1Char('0'));
    if (!FContexto.Interacao.Confirmar(pergunta, false)) return;
    // Certificate, environment, CSC and numbering all pass here: no save
    // without a supervisor.
    if (!FContexto.Autorizar || !FContexto.Autorizar()) return;

    bool gravada = false;
    try {
        SalvarDadosCentral(gravada);
    } catch (const Kestro::Exception& e) {
        // The commit state is examined before the exception type. Once the data is committed, even
        // an EArgumentException must not be shown as a failed save, or the user would enter
        // everything again.
        if (gravada) {
            // EArgumentException is what RecusarCampo throws during the checks of
            // SalvarDadosCentral, so its text already tells the user what to correct. Other
            // failures get the structured message with a code and the technical detail.
            AvisarGravacaoNaoAplicada(e.Mensagem());
        } else if (dynamic_cast<const EArgumentException*>(&e)) {
            FContexto.Interacao.Erro(e.Mensagem());
        } else {
            FContexto.Interacao.ErroEstruturado(
                QStringLiteral("Gravacao nao confirmada"),
                QStringLiteral("A gravacao das configuracoes do terminal %1 nao foi confirmada.").arg(terminal),
                QStringLiteral(
                    "Confira os dados na Central antes de salvar novamente. Se o problema persistir, copie o "
                    "diagnostico para o suporte."),
                QStringLiteral("CONFIG-GRAVACAO"), e.Mensagem());
        }
        return;
    }
    // From here on the data is committed. A failure in any of these steps gives a warning and
    // leaves the window open, and does not undo the save.
    try {
        RecarregarAposGravar();
        // The new number is read by the next start; the rows saved are the old terminal's.
        if (terminalMudou) FConfig.PDV().SetNumeroTerminal(terminal);
        Rastrear(QStringLiteral("CONFIG_SALVO_RESUMO_") + FConfig.ReadString(QStringLiteral("PDV"),
                                                                             QStringLiteral("TempoResumoFinalSegundos"),
                                                                             QStringLiteral("8")));
        if (FContexto.RecarregarParametros) FContexto.RecarregarParametros();
    } catch (const Kestro::Exception& e) {
        AvisarGravacaoNaoAplicada(e.Mensagem());
        return;
    }
    // mrRetry tells the caller that the PDV has to be reopened; AlterarConexaoLocal closes with
    // the same result for the same reason.
    FecharCom(modoMudou || terminalMudou ? Mensagens::mrRetry : Mensagens::mrOk);
}

// For failures that come after the commit. It is a warning and not an error because the data is
// stored and only its use in this session failed.
void TFrmConfigPdv::AvisarGravacaoNaoAplicada(const QString& detalhe) {
    FContexto.Interacao.Aviso(
        QStringLiteral("Configurações gravadas"),
        QStringLiteral(
            "As configurações foram gravadas, mas o PDV não conseguiu aplicá-las nesta sessão. Reabra o PDV e "
            "confira os dados em /CONFIG. Se o problema continuar, informe o detalhe ao suporte.\r\n\r\n"
            "Detalhes:\r\n%1")
            .arg(detalhe));
}

// The checks come before SalvarEdicao, so a refused field stops the save before any value is
// written. The three callbacks separate the work: settings from the controls, database rows within
// the transaction, and acceptance of the edit buffers.
void TFrmConfigPdv::SalvarDadosCentral(bool& gravada) {
    gravada = false;
    const bool restrito = FSomenteBackup || FSomentePedidos;
    Configuracao::ValidarEmpresaMantidaRetaguarda(FSomenteBackup, FSomentePedidos,
                                                  Marcado(QStringLiteral("cfgINTEGRACAOIntegracaoRetaguarda")),
                                                  [this] { return FEmpresa.Alterado(); });
    // Connections, company address and fiscal calendar are left out in the restricted modes, which
    // do not write those records. ValidarArquivosCentral is called in all modes because it picks
    // its own checks by mode.
    if (!restrito) {
        ValidarConexoesCentral();
        ValidarEnderecoEmpresaCentral();
    }
    ValidarArquivosCentral();
    if (!restrito) ValidarCalendarioFiscal();
    FPersistencia->SalvarEdicao([this] { GravarValoresCentral(); },
                                [this](BancoDados::TTransacao& tx) { AplicarNaTransacao(tx); },
                                [this, restrito] {
                                    // These conditions mirror those in AplicarNaTransacao: a
                                    // buffer is confirmed only in a mode that wrote it. Keep the
                                    // two in step, or a buffer would count as saved without having
                                    // been stored.
                                    if (!restrito) {
                                        FTerminal.Confirmar();
                                        FEmpresa.Confirmar();
                                    }
                                    if (!FSomenteBackup) FExcecoes.Confirmar();
                                },
                                gravada);
}

// Any exception leaves through here to SalvarEdicao, which owns the transaction; nothing in this
// method commits or rolls back.
void TFrmConfigPdv::AplicarNaTransacao(BancoDados::TTransacao& tx) {
    const bool restrito = FSomenteBackup || FSomentePedidos;
    if (!restrito) {
        // Equipment and company have separate try blocks so that the message says which record
        // failed. Both rethrow as Kestro::Exception, the type btnConfirmarClick catches.
        try {
            FTerminal.Gravar(tx, FSegredos);
        } catch (const std::exception& e) {
            throw Kestro::Exception(QStringLiteral("Falha ao gravar os equipamentos do terminal: ") +
                                    MensagemExcecao(e));
        }
        try {
            FEmpresa.Gravar(tx, FSegredos);
        } catch (const std::exception& e) {
            throw Kestro::Exception(QStringLiteral("Falha ao gravar o cadastro da empresa: ") + MensagemExcecao(e));
        }
    }
    // Runs in normal and orders-only mode. The loaded parameters go along with the typed ones, so
    // the writer has both sides to compare.
    if (!FSomenteBackup) {
        GravarParametrosPedidosBanco(tx, ParametrosDigitados(), FParametrosCarregados);
        FExcecoes.Aplicar(tx);
    }
    // Numbering is adjusted only if it was loaded, since FNumeracao is the starting point for the
    // change. The identity is built from the current company and environment but with the
    // configured terminal; the typed terminal travels as a separate argument.
    if (!restrito && FNumeracaoCarregada) {
        const TIdentidadeNumeracao atual{Fiscal::NFe::ApenasNumeros(FEmpresa.Valor(QStringLiteral("CNPJ"))),
                                         AmbienteNumeracao(FTerminal.Valor(QStringLiteral("NFE_WS_TIPO_AMBIENTE"))),
                                         FTerminalConfigurado};
        AjustarNumeracaoNaGravacao(
            tx, Texto(QStringLiteral("edtUltimoNumeroNFCe")), FNumeracao, atual, FConfig.PDV().NumeroTerminal(),
            TerminalDigitado(Texto(QStringLiteral("edtNumeroTerminal"))), FConfig.PDV().NumeroNFCe());
    }
}

void TFrmConfigPdv::GravarValoresCentral() {
    // Without a completed load the controls do not hold the stored settings, and saving would
    // overwrite those with whatever the controls show.
    if (!FCarregado) throw EInvalidOpException(QStringLiteral("Carregue as configuracoes antes de salvar"));
    const QString idWs = QStringLiteral("INTEGRACAO|UTILIZAINTEGRACAOWS");
    // Worked out before the loop, because the loop writes to FConfig and UtilizaIntegracaoWS reads
    // from it.
    const bool wsAtivo = Configuracao::ValorEditadoBooleano(
        FConfig.Integracao().UtilizaIntegracaoWS(), Marcado(QStringLiteral("ckIntegracaoWS")),
        FValoresOriginais.contains(idWs), FValoresOriginais.value(idWs));
    for (const TDefinicaoConfigPDV& d : FCatalogo) {
        // Keeps a restricted mode from writing settings outside its own scope, even though the
        // loop walks the whole catalogue.
        if (!d.PodeEditar(FSomenteBackup, FSomentePedidos)) continue;
        QWidget* controle = ControleDe(d);
        try {
            const QString valor = d.Normalizar(ValorControleCentral(controle, d.Tipo));
            const QString id = d.Identificador();
            // The decision uses whether the key existed, its original text and the new normalised
            // value, together with the calendar flag, so keys that need no write are left as they
            // are.
            if (d.PrecisaGravar(FValoresOriginais.contains(id), FValoresOriginais.value(id), valor,
                                FCalendarioAlterado))
                FConfig.WriteString(d.Secao, d.Chave, valor);
        } catch (const Kestro::Exception&) {
            // The faulty control is brought into view first, then the bare throw passes on the
            // same exception object. Its type survives, so btnConfirmarClick can still tell an
            // EArgumentException from other failures.
            Revelar(controle);
            if (isVisible() && controle->isEnabled()) controle->setFocus();
            throw;
        }
    }
    // With the web service integration off, the command block is lifted as well. This happens in
    // normal mode only, after the catalogue loop.
    if (!FSomenteBackup && !FSomentePedidos && !wsAtivo) FConfig.Integracao().SetBloqueioComandos(false);
}

void TFrmConfigPdv::ValidarConexoesCentral() {
    // The cases have no break because RecusarCampo throws. If it ever returned, case 1 would run
    // on into the next ones. Results other than 1 to 4 pass as valid.
    switch (ValidarEnderecosConfiguracao(
        Marcado(QStringLiteral("cfgINTEGRACAOIntegracaoRetaguarda")), Texto(QStringLiteral("cfgCONEXAOAUTOMACAOip")),
        Texto(QStringLiteral("cfgCONEXAOAUTOMACAOcaminho")), FTerminal.Valor(QStringLiteral("SMTP_SERVIDOR")),
        FTerminal.Valor(QStringLiteral("SMTP_PORTA")), FTerminal.Valor(QStringLiteral("NFE_WS_PROXY_HOST")),
        FTerminal.Valor(QStringLiteral("NFE_WS_PROXY_PORTA")))) {
    case 1:
        RecusarCampo(6, Campo(QStringLiteral("cfgCONEXAOAUTOMACAOip")),
                     QStringLiteral("Informe o servidor de carga para habilitar a integracao com a retaguarda."));
    case 2:
        RecusarCampo(6, Campo(QStringLiteral("cfgCONEXAOAUTOMACAOcaminho")),
                     QStringLiteral(
                         "Informe o caminho ou alias da base de carga para habilitar a integracao com a retaguarda."));
    case 3:
        RecusarCampo(6, Campo(QStringLiteral("terSMTP_PORTA")),
                     QStringLiteral("Porta SMTP: informe um inteiro entre 1 e 65535."));
    case 4:
        RecusarCampo(6, Campo(QStringLiteral("terNFE_WS_PROXY_PORTA")),
                     QStringLiteral("Porta do proxy: informe um inteiro entre 1 e 65535."));
    default: break;
    }
}

void TFrmConfigPdv::ValidarEnderecoEmpresaCentral() {
    // The lookup of state and city is skipped for an unedited company record.
    if (!FEmpresa.Alterado()) return;
    switch (FPersistencia->ValidarEndereco(FEmpresa.Valor(QStringLiteral("UF")),
                                           FEmpresa.Valor(QStringLiteral("CIDADE")))) {
    case Configuracao::TFalhaEnderecoEmpresa::UFInvalida:
        RecusarCampo(0, Campo(QStringLiteral("empUF")), QStringLiteral("Confira a UF da empresa."));
    case Configuracao::TFalhaEnderecoEmpresa::MunicipioInvalido:
        RecusarCampo(0, Campo(QStringLiteral("empCIDADE")),
                     QStringLiteral("Municipio nao localizado para a UF informada. Confira o nome cadastrado."));
    case Configuracao::TFalhaEnderecoEmpresa::Nenhuma: break;
    }
}

// Backup-only mode checks just the folder, orders-only mode just the logo, and normal mode both.
void TFrmConfigPdv::ValidarArquivosCentral() {
    if (!FSomentePedidos) {
        const QString id = QStringLiteral("BACKUP|DIRETORIOBACKUP");
        const QString pasta = Texto(QStringLiteral("cfgBACKUPDiretorioBackup")).trimmed();
        // Only a new, non-empty folder is tested for writing. A folder already stored but
        // unreachable at the moment, such as a disconnected drive, does not block saving other
        // settings.
        if (!pasta.isEmpty() && pasta != FValoresOriginais.value(id).trimmed()) {
            try {
                VerificarEscritaPasta(pasta);
            } catch (const Kestro::Exception& e) {
                RecusarCampo(7, Campo(QStringLiteral("cfgBACKUPDiretorioBackup")),
                             QStringLiteral("Pasta de backup sem acesso de escrita: ") + e.Mensagem());
            }
        }
    }
    if (FSomenteBackup) return;
    const QString logo = FTerminal.Valor(QStringLiteral("LOGOMARCA")).trimmed();
    // An empty or unchanged logo is accepted without opening the file, so a stored image that has
    // since moved does not stop the save.
    if (logo.isEmpty() || logo == FLogomarcaOriginal) return;
    // The extension is judged from the name alone; the file itself is examined only after that
    // passes.
    if (!ExtensaoLogomarcaValida(logo))
        RecusarCampo(0, Campo(QStringLiteral("terLOGOMARCA")),
                     QStringLiteral("Logomarca: selecione PNG, JPG ou BMP de ate 2 MB e 2048 x 2048 pixels."));
    try {
        VerificarArquivoLogomarca(logo);
    } catch (const Kestro::Exception& e) {
        RecusarCampo(0, Campo(QStringLiteral("terLOGOMARCA")), QStringLiteral("Logomarca invalida: ") + e.Mensagem());
    }
}

void TFrmConfigPdv::ValidarCalendarioFiscal() {
    if (!FContexto.ValidarCalendarioFiscal) {
        // Static, so the missing check is logged once per run of the program and not at each save.
        // The save goes on without it.
        static bool avisado = false;
        if (!avisado) {
            avisado = true;
            Infraestrutura::RegistrarLogPDV(
                QStringLiteral("Conferencia do calendario fiscal indisponivel nesta versao"));
        }
        return;
    }
    try {
        // The validator asks for values by key and gets what the controls hold now, normalised but
        // not yet saved. A key absent from the catalogue yields the default that the validator
        // supplied.
        FContexto.ValidarCalendarioFiscal([this](const QString& chave, const QString& padrao) {
            const auto d = Configuracao::LocalizarDefinicaoConfig(QStringLiteral("CALENDARIO_FISCAL"), chave);
            if (!d) return padrao;
            return d->Normalizar(ValorControleCentral(ControleDe(*d), d->Tipo));
        });
    } catch (const Kestro::Exception& e) {
        // The advanced options are switched on before section 3 is opened. Rethrowing as
        // EArgumentException makes btnConfirmarClick show the text as a plain refusal.
        chkOpcoesAvancadas->setChecked(true);
        MostrarSecao(3);
        throw EArgumentException(e.Mensagem());
    }
}

void TFrmConfigPdv::RecarregarAposGravar() {
    // The log entry is made before the reload, while the field still holds the typed number and
    // FNumeracao the loaded one: 100 loaded and 150 typed logs "de 100 para 150". Text that is not
    // an integer, or an equal number, logs nothing.
    if (!FSomenteBackup && !FSomentePedidos && FNumeracaoCarregada) {
        bool ok = false;
        const int novo = Texto(QStringLiteral("edtUltimoNumeroNFCe")).trimmed().toInt(&ok);
        if (ok && novo != FNumeracao.NumeroInicial)
            Infraestrutura::RegistrarLogPDV(
                QStringLiteral("Numeracao inicial de migracao: terminal %1, ambiente %2, serie %3, "
                               "de %4 para %5")
                    .arg(FNumeracao.Terminal)
                    .arg(FNumeracao.Identidade.Ambiente)
                    .arg(FNumeracao.Identidade.Serie)
                    .arg(FNumeracao.NumeroInicial)
                    .arg(novo));
    }
    CarregarValoresCentral();
}

// ---- buttons ----

void TFrmConfigPdv::AbrirAdquirentes() {
    // The register window opens its own connections through this factory, so it cannot be built
    // without one.
    if (!FContexto.CriarConexaoLocal)
        throw EInvalidOpException(QStringLiteral("Cadastro de adquirentes indisponivel nesta versao"));
    TFrmAdquirenteManutencao janela(this, FContexto.CriarConexaoLocal, FContexto.Interacao);
    ExecutarJanela(janela);
}

void TFrmConfigPdv::AbrirTerminaisPOS() {
    if (!FContexto.CriarConexaoLocal)
        throw EInvalidOpException(QStringLiteral("Cadastro de terminais POS indisponivel nesta versao"));
    TFrmPOSManutencao janela(this, FContexto.CriarConexaoLocal, FContexto.ObterCNPJEmpresa, FContexto.Interacao);
    ExecutarJanela(janela);
}

void TFrmConfigPdv::BuscarProdutoServico() {
    if (!FContexto.BuscarProduto)
        throw EInvalidOpException(QStringLiteral("Busca de produtos indisponivel nesta versao"));
    // A search closed without a choice returns nothing and leaves the field as it was.
    if (const auto p = FContexto.BuscarProduto(this))
        static_cast<QLineEdit*>(Campo(QStringLiteral("edtProdutoServico")))->setText(QString::number(p->Codigo));
}

void TFrmConfigPdv::AdicionarExcecao() {
    if (!FContexto.BuscarProduto)
        throw EInvalidOpException(QStringLiteral("Busca de produtos indisponivel nesta versao"));
    const auto p = FContexto.BuscarProduto(this);
    // When Adicionar reports that nothing was added, the grid is not refilled and the window is
    // not marked as altered.
    if (!p || !FExcecoes.Adicionar({p->Codigo, p->Descricao})) return;
    PreencherExcecoes();
    CentralAlterada(FGradeExcecoes);
}

void TFrmConfigPdv::RemoverExcecao() {
    const int linha = FGradeExcecoes->currentRow();
    // currentRow is -1 when no row is selected. The row number is used directly as an index into
    // Itens(), so PreencherExcecoes must keep the grid in list order.
    if (linha < 0 || linha >= int(FExcecoes.Itens().size())) return;
    // A copy, so the description and code stay valid while the list itself is changed by Remover.
    const TProdutoIsento p = FExcecoes.Itens()[size_t(linha)];
    if (!FContexto.Interacao.Confirmar(QStringLiteral("Deseja realmente remover a exceção selecionada: ") + p.Descricao,
                                       true))
        return;
    FExcecoes.Remover(p.Produto);
    PreencherExcecoes();
    CentralAlterada(FGradeExcecoes);
}

void TFrmConfigPdv::EscolherLogomarca() {
    if (!FContexto.Interacao.EscolherArquivo) return;
    const QString arquivo = FContexto.Interacao.EscolherArquivo(
        this, QStringLiteral("Abrir arquivo"), QStringLiteral("Arquivos de imagem (*.bmp *.jpg *.jpeg *.png)"));
    // An empty path means the user cancelled. Only the field is filled here; the image is checked
    // by ValidarArquivosCentral on saving.
    if (!arquivo.isEmpty()) static_cast<QLineEdit*>(Campo(QStringLiteral("terLOGOMARCA")))->setText(arquivo);
}

void TFrmConfigPdv::EscolherPastaBackup() {
    if (!FContexto.Interacao.EscolherPasta) return;
    const QString pasta =
        FContexto.Interacao.EscolherPasta(this, QStringLiteral("Selecione a pasta das copias de seguranca"));
    if (!pasta.isEmpty()) static_cast<QLineEdit*>(Campo(QStringLiteral("cfgBACKUPDiretorioBackup")))->setText(pasta);
}

void TFrmConfigPdv::AlterarConexaoLocal() {
    // Pending edits are refused first because this action closes the window and ends the
    // application, which would lose them.
    if (FAlterada) {
        FContexto.Interacao.Erro(
            QStringLiteral("Salve as alteracoes ou reabra a central antes de alterar a conexao local."));
        return;
    }
    if (VendaAbertaNoTerminal()) {
        FContexto.Interacao.Erro(QStringLiteral("Conclua ou cancele a venda aberta antes de alterar a conexao local."));
        return;
    }
    if (!FContexto.Interacao.Confirmar(
            QStringLiteral("Alterar a conexao local? Apos testar e salvar, o PDV sera fechado para "
                           "usar a nova conexao na proxima abertura."),
            false))
        return;
    if (!FContexto.AlterarConexaoLocal)
        throw EInvalidOpException(QStringLiteral("Alteracao da conexao local indisponivel nesta versao"));
    // A false result means the connection was not changed, so the window stays open and the PDV
    // keeps running.
    if (!FContexto.AlterarConexaoLocal(FConfig)) return;
    FecharCom(Mensagens::mrRetry);
    if (FContexto.EncerrarAplicacao) FContexto.EncerrarAplicacao();
}

void TFrmConfigPdv::FazerCargaInicial() {
    // Looks at the setting in FConfig, not at the checkbox: ticking the integration without saving
    // is not enough to start the load.
    if (FAlterada || !FConfig.Integracao().IntegracaoRetaguarda()) {
        FContexto.Interacao.Erro(
            QStringLiteral("Salve a integracao com a retaguarda antes de iniciar a carga inicial."));
        return;
    }
    if (!FContexto.Interacao.Confirmar(
            QStringLiteral("Deseja iniciar a carga inicial da retaguarda? Os cadastros locais serao atualizados."),
            false))
        return;
    if (!FContexto.AtualizarCadastros)
        throw EInvalidOpException(QStringLiteral("Carga inicial indisponivel nesta versao"));
    FContexto.Interacao.ComEspera(QStringLiteral("Carregando os cadastros da retaguarda. Aguarde..."),
                                  [this] { FContexto.AtualizarCadastros(); });
    if (FContexto.ResumoCarga) {
        if (const auto resumo = FContexto.ResumoCarga()) {
            // The summary is validated before it is displayed. Without a summary callback, or when
            // it returns nothing, the general success message below is used.
            resumo->Validar();
            FContexto.Interacao.Resultado(QStringLiteral("Carga inicial - produtos e clientes"), *resumo);
            return;
        }
    }
    FContexto.Interacao.Informacao(QStringLiteral("Carga inicial"), QStringLiteral("Dados atualizados com sucesso!"));
}

} // namespace Kestro::PDV::Composicao
